#include "vx_app/media/add_videos_json.hpp"

namespace vx_app::add_videos {
using namespace vx_core::record;

const Kind& describe(Of<Add>) {
  static const Kind k = record<Add>("Add", unknown::skip,
                                    {
                                        required("id", &Add::id),
                                        defaulted("at", &Add::at),
                                        required("parts", &Add::parts),
                                        required("state", &Add::state),
                                        defaulted("panel", &Add::panel, false),
                                        defaulted("error", &Add::error),
                                        required("names", &Add::names),
                                        required("seconds", &Add::seconds),
                                    });
  return k;
}

const Kind& describe(Of<Before>) {
  static const Kind k = record<Before>("Before", unknown::skip,
                                       {
                                           required("path", &Before::path),
                                           required("size", &Before::size),
                                           required("blake3", &Before::blake3),
                                           required("summary", &Before::summary),
                                       });
  return k;
}

const Kind& describe(Of<Removed>) {
  static const Kind k = record<Removed>("Removed", unknown::skip,
                                        {
                                            required("add", &Removed::add),
                                            required("index", &Removed::index),
                                            required("plan_step", &Removed::plan_step),
                                        });
  return k;
}

}  // namespace vx_app::add_videos
