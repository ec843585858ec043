#include "ModelCollision.h"

#include "ErrorReporter.h"
#include "NameRule.h"

namespace {

void add_text(std::string& text, const std::string& part) {
    if (!text.empty()) {
        text += "; ";
    }
    text += part;
}

}  // namespace

ModelCollision find_model_collision(std::int32_t number, std::string_view name,
                                    const ModelRecord* except) {
    ModelCollision collision;
    const ModelRecord* same_name = nullptr;
    const ModelRecord* same_number = nullptr;
    for (const ModelRecord& model : model_table) {
        if (&model == except || is_free_name(model.name)) {
            continue;
        }
        const std::string_view other(model.name, field_length(model.name));
        if (same_name == nullptr && equal_ignoring_case(other, name)) {
            same_name = &model;
        }
        if (same_number == nullptr && model.number == number) {
            same_number = &model;
        }
    }
    if (same_name != nullptr) {
        collision.name_taken = true;
        const std::string other = printable_name({same_name->name, field_length(same_name->name)});
        add_text(collision.text,
                 "the model name \"" + printable_name(name) + "\" is taken by model #" +
                     std::to_string(same_name->number) + " \"" + other +
                     "\": names that differ only in letter case name one model file");
    }
    if (same_number != nullptr) {
        collision.number_taken = true;
        const std::string other =
            printable_name({same_number->name, field_length(same_number->name)});
        add_text(collision.text, "the model number " + std::to_string(number) +
                                     " is taken by the model \"" + other +
                                     "\": each model has a number of its own");
    }
    return collision;
}

ErrorCode check_model_collision(const char* source_file, int line, const char* operation,
                                std::int32_t number, std::string_view name) {
    const ModelCollision collision = find_model_collision(number, name);
    if (!collision) {
        return no_error();
    }
    return report_error(PARAMETER_ERROR, source_file, line, "%s: %s", operation,
                        collision.text.c_str());
}
