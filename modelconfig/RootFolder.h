#pragma once

#include <string>

// The root folder of the model files, checked before the host creates anything: it must
// exist and hold the folder "config" that the database reads and writes; whether another
// program's database task holds it, the database's initialisation says. The database
// takes the root as a plain path prefix, so the host gives it as an absolute path ending
// in "/" that fits DBShare's field.
struct RootFolder {
    std::string prefix;  // the root as DBShare takes it; empty when `error` is set
    std::string error;   // what is wrong with the folder given, for the user
};

RootFolder check_root_folder(const std::string& given);
