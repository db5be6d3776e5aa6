#pragma once
#include <vector>
#include <app/refresh/MainFormStatus.h>
