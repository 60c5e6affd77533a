#pragma once

// The framework's dataset layer over the Firebird datasets. One header per topic in
// data/vexibdataset/.
#include "data/vexibdataset/dataset.h"
#include "data/vexibdataset/fields.h"
