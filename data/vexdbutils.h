#pragma once

// The database utilities: free routines over the Firebird access layer that the data
// layer and the upper layers share. One header per topic in data/vexdbutils/.
#include "data/vexdbutils/administration.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dsutils.h"
#include "data/vexdbutils/fieldtypes.h"
#include "data/vexdbutils/filterwhere.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/keyviolation.h"
#include "data/vexdbutils/lockservice.h"
#include "data/vexdbutils/lookupsql.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/programupdate.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexdbutils/registry.h"
#include "data/vexdbutils/schemalists.h"
#include "data/vexdbutils/serverprobes.h"
#include "data/vexdbutils/sylk.h"
#include "data/vexdbutils/templates.h"
