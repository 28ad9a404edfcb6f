#pragma once
// The table may use the rules.
#include "rules/Planted.h"
