/*
 * Checks that the program fails on a text, then searches for a smaller text whose verdict is
 * equal. Each candidate is solved afresh for its own reference before it is run, and runs that
 * keep the failure are stored by text, so the result comes with the run that showed it. A plain
 * text is shrunk as an instance, another as lines and characters.
 */
#include "cases/shrink/failure_shrink.h"

#include <map>
#include <utility>

#include "cases/shrink/instance_model.h"
#include "cases/shrink/search.h"

namespace mxcalc_cases {

bool same_failure(const verdict& a, const verdict& b) {
  return a.kind == b.kind && a.value == b.value && a.expected == b.expected &&
         a.wall_time == b.wall_time;
}

shrink_result shrink_failure(const std::string& text, const candidate_runner& run,
                             const shrink_bounds& bounds, const pass_logger& log) {
  shrink_result r;
  reference first = solve_text(text);
  r.runs = 1;
  if (!run(text, first, &r.first) || r.first.result.passed()) return r;
  r.first.expected = first;
  r.failed = true;
  // A valid instance shrinks to valid ones, an invalid one to invalid ones:
  // a pass is no failure to keep.
  const bool valid = first.status == 0;
  std::map<std::string, candidate_run> failures{{text, r.first}};
  shrink_search s(
      [&](const std::string& candidate) {
        reference ref = solve_text(candidate);
        candidate_run c;
        if ((ref.status == 0) != valid || !run(candidate, ref, &c) ||
            !same_failure(c.result, r.first.result)) {
          return false;
        }
        c.expected = std::move(ref);
        failures[candidate] = std::move(c);
        return true;
      },
      bounds.max_runs - 1, bounds.stop);
  s.set_deadline(bounds.deadline);
  plain_instance p;
  // The rendering may differ from text, in spacing for one, so it must fail itself before the
  // instance passes start from it.
  if (parse_plain(text, &p) && s.fails(render_plain(p))) {
    shrink_instance(s, &p, log);
    r.text = render_plain(p);
  } else {
    r.text = shrink_text(s, text, log);
  }
  // A text without a stored run gives way to the original, so text and last stay a pair.
  auto found = failures.find(r.text);
  r.last = found != failures.end() ? found->second : r.first;
  if (found == failures.end()) r.text = text;
  r.runs += s.runs();
  return r;
}

}  // namespace mxcalc_cases
