#pragma once

// The database utilities: free routines over the Firebird access layer that the data
// layer and the upper layers share. One header per topic in data/vexdbutils/.
#include "data/vexdbutils/administration.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/lockservice.h"
#include "data/vexdbutils/lookupsql.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/programupdate.h"
#include "data/vexdbutils/serverprobes.h"
