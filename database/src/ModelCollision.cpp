/*
 * Checks a model's name and number against the used slots of model_table and against the models
 * the last initialisation left out (held_out_models). The lowest free number and the list of taken
 * names come from the same two sources. find_model_collision builds the collision and its text;
 * check_model_collision only reports it.
 */
#include "ModelCollision.h"

#include <vector>

#include "ErrorReporter.h"
#include "NameRule.h"

namespace {

// Joins the parts with "; ", so a name collision and a number collision share one text.
void add_text(std::string& text, const std::string& part) {
    if (!text.empty()) {
        text += "; ";
    }
    text += part;
}

}  // namespace

ModelCollision find_model_collision(std::int32_t number, std::string_view name,
                                    const ModelRecord* except) {
    // The first other model with the name, and the first with the number.
    struct Holder {
        bool found = false;
        std::int32_t number = 0;
        std::string name;
    };
    Holder same_name;
    Holder same_number;
    // Only the first model found is kept for each kind of match; one model can match both.
    const auto compare = [&](std::int32_t other_number, std::string_view other_name) {
        if (!same_name.found && equal_ignoring_case(other_name, name)) {
            same_name = {true, other_number, printable_name(other_name)};
        }
        if (!same_number.found && other_number == number) {
            same_number = {true, other_number, printable_name(other_name)};
        }
    };
    for (const ModelRecord& model : model_table) {
        // The slot `except` is skipped by its address, so a model renamed to its own name in
        // another letter case, or kept at its own number, does not collide with itself. Free slots
        // are skipped.
        if (&model != except && is_used_name(model.name)) {
            compare(model.number, {model.name, field_length(model.name)});
        }
    }
    for (const IndexEntry& model : held_out_models) {
        compare(model.number, {model.name, field_length(model.name)});
    }
    ModelCollision collision;
    if (same_name.found) {
        collision.name_taken = true;
        add_text(collision.text, "the model name \"" + printable_name(name) +
                                     "\" is taken by model #" + std::to_string(same_name.number) +
                                     " \"" + same_name.name +
                                     "\": names that differ only in letter case name one model "
                                     "file");
    }
    if (same_number.found) {
        collision.number_taken = true;
        add_text(collision.text, "the model number " + std::to_string(number) +
                                     " is taken by the model \"" + same_number.name +
                                     "\": each model has a number of its own");
    }
    return collision;
}

ErrorCode check_model_collision(const char* source_file, int line, const char* operation,
                                std::int32_t number, std::string_view name) {
    const ModelCollision collision = find_model_collision(number, name);
    // ModelCollision is true when the name or the number is taken.
    if (!collision) {
        return no_error();
    }
    return report_error(PARAMETER_ERROR, source_file, line, "%s: %s", operation,
                        collision.text.c_str());
}

std::int32_t lowest_free_model_number() {
    // One more number than there can be models: at least one of them is free.
    std::vector<bool> taken(MAX_MODELS + held_out_models.size() + 1, false);
    const auto take = [&taken](std::int32_t number) {
        if (number >= 0 && static_cast<std::size_t>(number) < taken.size()) {
            taken[static_cast<std::size_t>(number)] = true;
        }
    };
    for (const ModelRecord& model : model_table) {
        if (is_used_name(model.name)) {
            take(model.number);
        }
    }
    for (const IndexEntry& model : held_out_models) {
        take(model.number);
    }
    std::int32_t number = 0;
    while (taken[static_cast<std::size_t>(number)]) {
        ++number;
    }
    return number;
}

// The table's names come first, then the left-out ones; the pointers point into model_table and
// held_out_models.
std::vector<const char*> taken_model_names() {
    std::vector<const char*> names;
    for (const ModelRecord& model : model_table) {
        if (is_used_name(model.name)) {
            names.push_back(model.name);
        }
    }
    for (const IndexEntry& model : held_out_models) {
        names.push_back(model.name);
    }
    return names;
}
