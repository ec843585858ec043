#pragma once

#include <string>
#include <vector>

// The sensor ids that the model files of a folder give their points, each once, in the
// order of the files' names and of the points in them. The database's queries show a
// point's sensor only when it is the sensor the database knows, so the host reads the
// ids from the files before it names that sensor. A file is read only as far as it keeps
// the model-file layout; what follows a line that does not keep it is not looked at, and
// a file larger than any the database writes is left out, and so is an id longer than
// the database's sensor field holds.
std::vector<std::string> sensor_ids_of_model_files(const std::string& folder);
