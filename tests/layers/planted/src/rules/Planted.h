#pragma once
// A rules header that reaches up into the table: the layer check must refuse it.
#include "play/Table.h"
