#pragma once

// The model files of a database folder ("config" or "data" below the root folder): the
// index models.dat, one <name>.mod per model, and their backups. Failures are reported
// and their codes returned.
#include "ModelFile.h"
#include "ModelIndexFile.h"
#include "ModelSetAside.h"
