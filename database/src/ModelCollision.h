#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorCode.h"
#include "ModelTable.h"

// One model, one file. A model's name must differ from every other model's name with the
// ASCII letters folded to one case: on the cell's platform file names are compared that
// way, so "bracket" and "Bracket" would share one file and a save of either would write
// over the other. Its number must differ from every other model's number: the cell's
// tasks pick models by number, and a lookup would find only one of the two. The edits
// that add a model (add_model, copy_model, and so the commands DB_ADD_MODEL and
// DB_COPY_MODEL) and the dialogs' Add and Copy hold to this rule. The other models are
// the used slots of the table and the models that the last initialisation left out
// because their files did not read: those files are still in the folder.

struct ModelCollision {
    bool name_taken = false;
    bool number_taken = false;
    // What collides and with which model, as reports and message boxes give it; empty
    // when nothing does.
    std::string text;

    explicit operator bool() const { return name_taken || number_taken; }
};

// Compares a model that is to be stored under `number` and `name` with every other
// model; `except` (a slot of the table, or null) is the model itself when it is renamed
// or renumbered in place.
ModelCollision find_model_collision(std::int32_t number, std::string_view name,
                                    const ModelRecord* except = nullptr);

// 0 when nothing collides. Else reports, with code 3003 and the caller's source file and
// line, "<operation>: <text>", and returns 3003.
ErrorCode check_model_collision(const char* source_file, int line, const char* operation,
                                std::int32_t number, std::string_view name);

// The lowest number >= 0 that no model has, the models left out included; 100 or more
// when 0 to 99 are all taken.
std::int32_t lowest_free_model_number();

// The names of every model, the models left out included, each terminated: the names
// that a new model's name must differ from. Valid until the table changes.
std::vector<const char*> taken_model_names();
