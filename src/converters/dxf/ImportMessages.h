#pragma once
// Kept for the importers that include it from here; the list of left-out
// items is shared by every importer.
#include "converters/writer/ImportMessages.h"
