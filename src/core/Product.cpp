#include "core/Product.h"
