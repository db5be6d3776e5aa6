#pragma once
#include "kit/look/Look.h"
