#pragma once

#include <cstdint>

#include "ErrorCode.h"

// The start-up queries to the database task, over its general request pair DBEvent /
// DBReturn and a view of DBShare of their own, each opened and closed by the query.
// Each gives the number of the first entry found; the status is not read, so a query
// that found nothing gives -3. 3005 when an object cannot be opened, set or waited on.

// DB_GET_MODELS of all models: the first model's number.
ErrorCode query_model(std::int32_t& model);
// DB_GET_PHASES of all phases of `model`: the first phase's number.
ErrorCode query_phase(std::int32_t model, std::int32_t& phase);
// DB_GET_POINTS of all points of `model` and `phase`: the first point's number.
ErrorCode query_point(std::int32_t model, std::int32_t phase, std::int32_t& point);
