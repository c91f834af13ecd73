#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "catalog_rows.hpp"
#include "vx_animate/catalog.hpp"

namespace vx_animate::catalog {
namespace {

void append(std::vector<Preset>& to, std::vector<Preset> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

const Preset& in_preset(const std::vector<Preset>& ins, std::string_view id) {
  for (const auto& p : ins)
    if (p.id == id) return p;
  std::fputs("mirrored In exists\n", stderr);
  std::abort();
}

}  // namespace

std::vector<Preset> presets() {
  std::vector<Preset> ins = rows::in_presets();
  std::vector<Preset> text_loops;
  for (auto& p : rows::text_presets())
    (p.kind == Kind::In ? ins : text_loops).push_back(std::move(p));

  std::vector<Preset> outs = rows::out_presets();
  for (const auto& m : mirror_list())
    outs.push_back(mirror(in_preset(ins, m.in_id), std::string(m.out_id), std::string(m.out_name)));

  std::vector<Preset> all = std::move(ins);
  append(all, std::move(outs));
  append(all, rows::loop_presets());
  append(all, std::move(text_loops));
  append(all, rows::combo_presets());
  return all;
}

}  // namespace vx_animate::catalog
