// The passes of a shrink, in tables: each removes or simplifies one kind of
// part of an instance (or, outside the plain shape, of a text) while the
// search's predicate still fails.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cases/shrink/instance_model.h"
#include "cases/shrink/search.h"

namespace mxcalc_cases {

// Told of each pass that ran: its name, the text's size before and after,
// and the runs it took.
using pass_logger = std::function<void(const char* name, size_t before, size_t after, size_t runs)>;

// Every pass of the table in turn, round after round until a round changes
// nothing (or the runs run out): then no single removal of any pass still
// fails. p must fail already.
void shrink_instance(shrink_search& s, plain_instance* p, const pass_logger& log);

// The same for a text outside the plain shape: its lines, then its
// characters.
std::string shrink_text(shrink_search& s, const std::string& text, const pass_logger& log);

}  // namespace mxcalc_cases
