#include "vx_render/layers_render.hpp"

namespace vx_render::layers {

video::PrepareLayers prepare_layers(Layers layers, const vx_media::sidecar::Sidecar& runner) {
  return [layers = std::move(layers), &runner](
             const std::filesystem::path& work, std::int64_t rate_num, std::int64_t rate_den,
             double seconds) -> std::expected<video::PreparedLayers, RenderError> {
    auto ready = layers.bundled(runner, work, rate_num, rate_den, seconds);
    if (!ready) return std::unexpected(ready.error());
    video::PreparedLayers p;
    p.input_args = input_args(ready->all());
    p.inputs = {inputs(ready->under_style), inputs(ready->under_captions), inputs(ready->top)};
    p.onto_stored = [l = *ready, rate_num, rate_den](const video::LayerOnto& o) {
      const Stored s{o.width,    o.height,   o.rotation, o.pix_fmt, o.matrix, o.tags,   o.lut,
                     l.anchor_x, l.anchor_y, l.width,    l.height,  rate_num, rate_den, o.seconds};
      return onto_stored(l.all(), o.first_input, "[lyin]", "[v]", s);
    };
    p.group_on = [l = *ready](std::size_t group, std::size_t first, const std::string& prefix,
                              const GroupMode& mode) {
      const std::vector<Item>* groups[] = {&l.under_style, &l.under_captions, &l.top};
      return group < 3 ? group_on(*groups[group], first, prefix, mode, l.width, l.height)
                       : std::string{};
    };
    return p;
  };
}

}  // namespace vx_render::layers
