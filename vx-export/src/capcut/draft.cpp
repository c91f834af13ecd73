#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "values.hpp"
#include "vx_captions/captions.hpp"
#include "vx_core/files.hpp"
#include "vx_core/files_through.hpp"
#include "vx_core/json.hpp"
#include "vx_core/utf8.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

namespace fs = std::filesystem;
using vx_core::json::Array;
using vx_core::json::Object;

std::string capcut_text(const fs::path& p) {
  return vx_core::utf8::repaired(p.native(), vx_core::utf8::Repair::EachPiece);
}

std::expected<std::string, std::string> capcut_read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::unexpected(std::string("read error"));
  return bytes;
}

std::expected<Value, std::string> capcut_read_json(const fs::path& file) {
  auto text = capcut_read_file(file);
  if (!text) return std::unexpected(text.error());
  auto parsed = vx_core::json::parse(*text);
  if (!parsed) return std::unexpected(parsed.error().text());
  return std::move(*parsed);
}

fs::path capcut_canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

std::int64_t capcut_now_us() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  return us < 0 ? 0 : static_cast<std::int64_t>(us);
}

// `count` units of `unit` seconds in whole microseconds, rounded down; none
// when it does not fit.
std::optional<std::int64_t> capcut_rational_us(std::int64_t count,
                                               vx_core::rational::Rational unit) {
  using vx_core::rational::Rational;
  auto s = Rational::integer(count).checked_mul(unit);
  if (!s) return std::nullopt;
  auto us = s->mul_round(Rational::integer(1'000'000), vx_core::rational::Rounding::Floor);
  if (!us) return std::nullopt;
  return *us;
}

// The source's length: its container's when known, else up to its last kept
// frame.
std::int64_t capcut_source_us(const vx_core::schema::media::MediaInfo& media,
                              const vx_core::schema::plan::EditPlan& plan) {
  if (media.duration_pts)
    if (auto us = capcut_rational_us(*media.duration_pts, media.duration_time_base.get()))
      return *us;
  if (plan.keeps.empty()) return 0;
  std::int64_t last = plan.keeps.front().v_out_pts;
  for (const auto& k : plan.keeps) last = std::max(last, k.v_out_pts);
  return pts_to_us(last, media.video->start_pts, media.video->time_base.get());
}

void capcut_remove(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

std::uint64_t capcut_text_segments(const Value& document) {
  std::uint64_t n = 0;
  const Value* tracks = document.find("tracks");
  if (!tracks || !tracks->is_array()) return 0;
  for (const Value& t : tracks->as_array()) {
    const Value* type = t.find("type");
    const Value* segments = t.find("segments");
    if (type && type->is_string() && type->as_string() == "text" && segments &&
        segments->is_array())
      n += segments->as_array().size();
  }
  return n;
}

}  // namespace

void mark_editable_captions(Value& document) {
  Value* tracks = document.is_object() ? &document.as_object()["tracks"] : nullptr;
  if (!tracks || !tracks->is_array()) return;
  for (Value& track : tracks->as_array()) {
    const Value* type = track.find("type");
    const Value* name = track.find("name");
    if (!type || !type->is_string() || type->as_string() != "text" || !name || !name->is_string())
      continue;
    std::string renamed;
    if (name->as_string() == "Captions")
      renamed = "Editable captions (approximate)";
    else if (name->as_string() == "Caption boxes")
      renamed = "Editable caption boxes (approximate)";
    else
      continue;
    member(track, "name") = renamed;
    member(track, "attribute") = 1;
    Value& segments = member(track, "segments");
    if (!segments.is_array()) continue;
    for (Value& s : segments.as_array()) member(s, "visible") = false;
  }
}

// CapCut reads the drafts folder and knows our temporary name; the files are
// its to read, so they are readable by all.
std::expected<void, std::string> write_json_atomic(const fs::path& target, const Value& value) {
  const std::string bytes = vx_core::json::write(value, vx_core::json::Layout::Compact);
  fs::path temporary = target.filename();
  temporary.replace_extension("json.vantrel-tmp");
  if (auto w = vx_core::files::write_atomic_through(target, temporary.native(), bytes,
                                                    vx_core::files::Reach::everyone);
      !w)
    return std::unexpected(w.error().detail);
  return {};
}

std::expected<void, std::string> write_draft_files(const fs::path& folder, const Value& document,
                                                   const Value& meta,
                                                   const std::optional<fs::path>& cover,
                                                   const ExpectedDraft& expected) {
  if (auto w = write_json_atomic(folder / "draft_info.json", document); !w) return w;
  if (auto w = write_json_atomic(folder / "draft_meta_info.json", meta); !w) return w;
  if (cover) {
    std::error_code ec;
    fs::copy_file(*cover, folder / "draft_cover.jpg", fs::copy_options::overwrite_existing, ec);
  }
  auto back = capcut_read_json(folder / "draft_info.json");
  if (!back) return std::unexpected(back.error());
  std::uint64_t first = 0;
  if (const Value* tracks = back->find("tracks");
      tracks && tracks->is_array() && !tracks->as_array().empty())
    if (const Value* s = tracks->as_array()[0].find("segments"); s && s->is_array())
      first = s->as_array().size();
  const Value* duration = back->find("duration");
  bool duration_ok = duration && duration->kind() == Value::Kind::PosInt &&
                     duration->as_pos_int() <= static_cast<std::uint64_t>(INT64_MAX) &&
                     duration->as_pos_int() == expected.duration_us;
  if (first != expected.clips || !duration_ok ||
      capcut_text_segments(*back) != expected.text_segments)
    return std::unexpected(std::string("the written draft didn't read back as expected"));
  return {};
}

namespace {

// What the draft's meta file and its entry in the draft list both say.
Object capcut_draft_facts(const DraftFacts& f) {
  Object o{{"cloud_draft_cover", false},
           {"cloud_draft_sync", false},
           {"draft_cloud_last_action_download", false},
           {"draft_fold_path", capcut_text(f.folder)},
           {"draft_id", f.draft_id},
           {"draft_name", f.name},
           {"draft_root_path", capcut_text(f.drafts_root)},
           {"tm_draft_cloud_entry_id", -1},
           {"tm_draft_cloud_modified", 0},
           {"tm_draft_cloud_parent_entry_id", -1},
           {"tm_draft_cloud_space_id", -1},
           {"tm_draft_cloud_user_id", -1},
           {"tm_draft_create", f.now_us},
           {"tm_draft_modified", f.now_us},
           {"tm_draft_removed", 0},
           {"tm_duration", f.duration_us}};
  for (const char* empty :
       {"draft_cloud_purchase_info", "draft_cloud_template_id", "draft_cloud_tutorial_info",
        "draft_cloud_videocut_purchase_info", "draft_new_version", "draft_type",
        "draft_web_article_video_enter_from", "pippit_avatar_url", "pippit_extra_info", "pippit_id",
        "pippit_user_name", "tm_draft_cloud_completed"})
    o.emplace(empty, "");
  for (const char* no : {"draft_is_ai_shorts", "draft_is_cloud_temp_draft", "draft_is_invisible",
                         "draft_is_pippit_draft", "draft_is_web_article_video"})
    o.emplace(no, false);
  return o;
}

}  // namespace

Value draft_meta_info(const DraftFacts& f) {
  std::string file = capcut_text(f.media_path.filename());
  Object media{{"ai_group_type", ""},
               {"create_time", f.now_us / 1'000'000},
               {"duration", f.media_duration_us},
               {"enter_from", 0},
               {"extra_info", file},
               {"file_Path", capcut_text(f.media_path)},
               {"height", Value(f.height)},
               {"id", next_id(f.draft_id, 1)},
               {"import_time", f.now_us / 1'000'000},
               {"import_time_ms", f.now_us},
               {"item_source", 1},
               {"md5", ""},
               {"metetype", "video"},
               {"roughcut_time_range", Object{{"duration", f.media_duration_us}, {"start", 0}}},
               {"sub_time_range", Object{{"duration", -1}, {"start", -1}}},
               {"type", 0},
               {"width", Value(f.width)}};
  Array groups;
  for (int t : {0, 1, 2, 3, 6, 7})
    groups.push_back(Object{{"type", t}, {"value", t == 0 ? Array{Value(media)} : Array{}}});
  Object o = capcut_draft_facts(f);
  for (const char* empty :
       {"cloud_package_completed_time", "draft_cloud_capcut_purchase_info",
        "draft_cloud_package_type", "draft_deeplink_url", "draft_removable_storage_device"})
    o.emplace(empty, "");
  for (const char* no :
       {"draft_is_ae_produce", "draft_is_ai_packaging_used", "draft_is_ai_translate",
        "draft_is_article_video_draft", "draft_need_rename_folder"})
    o.emplace(no, false);
  o.emplace("draft_cover", "draft_cover.jpg");
  o.emplace("draft_enterprise_info", Object{{"draft_enterprise_extra", ""},
                                            {"draft_enterprise_id", ""},
                                            {"draft_enterprise_name", ""},
                                            {"enterprise_material", Array{}}});
  o.emplace("draft_is_from_deeplink", "false");  // a string, as CapCut writes it
  o.emplace("draft_materials", std::move(groups));
  o.emplace("draft_materials_copied_info", Array{});
  o.emplace("draft_segment_extra_info", Array{});
  o.emplace("draft_timeline_materials_size_", 0);
  return o;
}

Value draft_store_entry(const DraftFacts& f) {
  Object o = capcut_draft_facts(f);
  o.emplace("draft_cover", capcut_text(f.folder / "draft_cover.jpg"));
  o.emplace("draft_json_file", capcut_text(f.folder / "draft_info.json"));
  o.emplace("draft_timeline_materials_size", 0);
  o.emplace("streaming_edit_draft_ready", true);
  return o;
}

std::expected<std::pair<fs::path, std::vector<fs::path>>, std::string> copy_corner_media(
    const fs::path& folder, const Corner& corner) {
  std::error_code ec;
  fs::create_directories(folder / "B-roll", ec);
  if (ec) return std::unexpected(ec.message());
  fs::path cutout = folder / "Speaker cut-out.mov";
  fs::copy_file(corner.cutout, cutout, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<fs::path> places;
  for (const CornerItem& item : corner.items) {
    if (!item.copy) {
      places.push_back(item.path);
      continue;
    }
    fs::path place = folder / "B-roll" / item.path.filename();
    if (!fs::exists(fs::symlink_status(place, ec))) {
      fs::copy_file(item.path, place, ec);
      if (ec) return std::unexpected(ec.message());
    }
    places.push_back(place);
  }
  return std::pair{cutout, places};
}

namespace {

// The draft's name: the one asked for, else the first "{name} (n)" that is
// neither in CapCut's list nor a folder already.
std::string capcut_free_name(const fs::path& root, const std::string& wanted,
                             const std::vector<std::string>& taken) {
  std::string name = wanted;
  for (int n = 2;; ++n) {
    std::error_code ec;
    bool listed = std::find(taken.begin(), taken.end(), name) != taken.end();
    if (!listed && !fs::exists(fs::symlink_status(root / name, ec))) break;
    name = fmt::format("{} ({})", wanted, n);
  }
  return name;
}

// The draft folder and its "Resources" inside the drafts folder; neither may
// be there already.
std::expected<void, std::string> capcut_make_folders(const fs::path& root, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected("creating the drafts folder: " + ec.message());
  for (const fs::path& made : {folder, folder / "Resources"})
    if (!fs::create_directory(made, ec) || ec)
      return std::unexpected(
          "creating the draft folder: " +
          (ec ? ec.message() : std::make_error_code(std::errc::file_exists).message()));
  return {};
}

// CapCut reads media only under the user's Movies folder; anything else
// is copied next to the draft.
fs::path capcut_movies() {
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / "Movies";
}

// A merged job's recordings as the draft's videos, each copied into the
// draft unless CapCut can read it where it is.
struct CompoundMaterials {
  std::vector<ClipMaterial> clips;
  fs::path first;  // the first recording as the draft uses it
};

std::expected<CompoundMaterials, std::string> capcut_compound_materials(
    const Compound& compound, std::uint32_t width, std::uint32_t height, const fs::path& movies,
    const fs::path& resources, Object& materials, DraftIds& ids) {
  CompoundMaterials out;
  for (const CompoundClip& clip : compound.clips) {
    fs::path path = capcut_canonical(clip.path);
    if (!vx_core::files::within(path, movies)) {
      if (!path.has_filename()) return std::unexpected(std::string("a clip has no file name"));
      const fs::path target = resources / path.filename();
      // Two recordings of one name from different folders meet at one
      // copy; the first one's stays.
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(target, ec))) {
        fs::copy_file(path, target, ec);
        if (ec)
          return std::unexpected(
              fmt::format("copying {} into the draft: {}", clip.name, ec.message()));
      }
      path = target;
    }
    std::uint32_t w = width, h = height;
    if (clip.media.video) {
      const bool clip_turned = ((clip.media.video->rotation_deg % 180) + 180) % 180 == 90;
      w = clip_turned ? clip.media.video->height : clip.media.video->width;
      h = clip_turned ? clip.media.video->width : clip.media.video->height;
    }
    std::int64_t clip_us = 0;
    if (clip.media.duration_pts)
      clip_us = capcut_rational_us(*clip.media.duration_pts, clip.media.duration_time_base.get())
                    .value_or(0);
    const std::string id = ids.next();
    push_material(materials, "videos",
                  video_material(id, path, w, h, clip_us, !clip.media.audio.empty()));
    out.clips.push_back({capcut_rational_us(clip.start, compound.time_base).value_or(0), id});
    if (out.clips.size() == 1) out.first = path;
  }
  return out;
}

// The caption segments and, with highlights, the word boxes, timed on the
// main track: each keep starts where its first segment does.
struct CaptionTracks {
  Array captions;
  Array boxes;
};

CaptionTracks capcut_captions(const CaptionInput& in, const MainTrack& main, Object& materials,
                              DraftIds& ids) {
  std::vector<std::int64_t> keep_start;
  for (std::size_t i = 0; i < main.segments.size(); ++i) {
    if (main.keep_of_segment[i] < keep_start.size()) continue;
    const Value* t = main.segments[i].find("target_timerange");
    keep_start.push_back(int_or_zero(t ? t->find("start") : nullptr));
  }
  const captions::CaptionStyle style = in.style ? *in.style : captions::CaptionStyle{};
  HighlightSegments highlight;
  if (in.highlight)
    highlight = highlight_segments(style, in.rate, *in.highlight, keep_start, main.duration_us,
                                   materials, ids);
  CaptionTracks out;
  out.captions = caption_segments(in, keep_start, main.duration_us, materials, ids);
  if (in.highlight) {
    out.captions = sorted_segments(std::move(out.captions), std::move(highlight.lines));
    out.boxes = std::move(highlight.boxes);
  }
  return out;
}

// Everything the draft lays over or beside the main track: slides, the
// corner speaker or the social crop, zooms, places, overlays and sounds.
std::expected<void, std::string> capcut_add_layers(const DraftInput& in, Value& document,
                                                   const MainTrack& main, const fs::path& resources,
                                                   std::uint32_t width, std::uint32_t height,
                                                   DraftIds& ids) {
  std::error_code ec;
  if (in.slides) {
    fs::path movie = resources / "Explainer slides.mov";
    fs::copy_file(in.slides->movie, movie, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected("copying the slides into the draft: " + ec.message());
    slides_track(document, *in.slides, movie, ids, !in.zoom);
  }
  if (in.corner) {
    auto placed = copy_corner_media(resources, *in.corner);
    if (!placed) return std::unexpected("copying the B-roll into the draft: " + placed.error());
    corner_tracks(document, *in.corner, placed->first, placed->second, width, height, ids);
  } else if (in.crop) {
    crop_canvas(document, width, height, *in.crop);
  }
  if (in.zoom) apply_zoom_keys(document, *in.zoom, in.slides ? &in.slides->shrink : nullptr, ids);
  if (!in.corner &&
      std::any_of(in.places.begin(), in.places.end(), [](const auto& p) { return p.has_value(); }))
    apply_places(document, main.keep_of_segment, in.places, ids);
  if (in.captions_picture) mark_editable_captions(document);
  if (!in.overlays.empty())
    if (auto done = overlay_tracks(document, in.overlays, resources, ids); !done)
      return std::unexpected(done.error());
  if (!in.sounds.empty())
    if (auto done = apply_sounds(document, in.sounds, resources / "Sound effects", ids); !done)
      return std::unexpected(done.error());
  return {};
}

}  // namespace

std::expected<WrittenDraft, std::string> write_draft_full(const DraftInput& in) {
  const auto& media = *in.media;
  const auto& plan = *in.plan;
  const fs::path& root = in.detected->drafts_root;
  if (!media.video) return std::unexpected(std::string("CapCut drafts need a video source"));
  const auto& video = *media.video;
  const std::int64_t source_us = capcut_source_us(media, plan);

  auto list = capcut_read_json(root / "root_meta_info.json");
  if (!list) return std::unexpected(list.error());
  const std::string name = capcut_free_name(root, in.name, draft_names(*list));
  const fs::path folder = root / name;
  DraftIds ids(media, name, plan);

  if (auto made = capcut_make_folders(root, folder); !made) return std::unexpected(made.error());
  const fs::path resources = folder / "Resources";
  auto fail = [&](std::string why) -> std::expected<WrittenDraft, std::string> {
    capcut_remove(folder);
    return std::unexpected(std::move(why));
  };

  const fs::path movies = capcut_movies();
  fs::path source = capcut_canonical(media.path);
  bool copied = false;
  // A merged job's draft plays its recordings, so the merged video stays
  // where it is.
  if (!in.compound && !vx_core::files::within(source, movies)) {
    if (!source.has_filename()) return std::unexpected(std::string("source has no file name"));
    fs::path copy = resources / source.filename();
    std::error_code ec;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("copying the source into the draft: " + ec.message());
    source = copy;
    copied = true;
  }

  const bool turned = video.rotation_deg % 180 != 0;
  const std::uint32_t width = turned ? video.height : video.width;
  const std::uint32_t height = turned ? video.width : video.height;

  Object materials = empty_materials();
  // Drawn in every case; a merged job's recordings take the ids after it.
  const std::string material_id = ids.next();
  std::vector<ClipMaterial> clip_materials;
  fs::path meta_path = source;
  if (!in.compound) {
    push_material(
        materials, "videos",
        video_material(material_id, source, width, height, source_us, !media.audio.empty()));
  } else {
    auto recordings =
        capcut_compound_materials(*in.compound, width, height, movies, resources, materials, ids);
    if (!recordings) return fail(recordings.error());
    clip_materials = std::move(recordings->clips);
    if (!clip_materials.empty()) meta_path = recordings->first;
  }
  MainTrackInput main_in;
  main_in.plan = &plan;
  main_in.start_pts = video.start_pts;
  main_in.time_base = video.time_base.get();
  main_in.material_id = material_id;
  if (in.zoom) main_in.splits = in.zoom->splits;
  main_in.volumes = in.volumes;
  main_in.clips = std::move(clip_materials);
  MainTrack main = main_track(main_in, materials, ids);

  const std::string document_id = ids.next();
  CaptionTracks caption_tracks;
  if (in.captions) caption_tracks = capcut_captions(*in.captions, main, materials, ids);
  const std::uint64_t text_segments = caption_tracks.captions.size() + caption_tracks.boxes.size();

  DraftTemplate tpl = template_or_default(*in.detected);
  DocumentInput doc_in;
  doc_in.id = document_id;
  doc_in.version = tpl.version;
  doc_in.new_version = tpl.new_version;
  doc_in.duration_us = main.duration_us;
  doc_in.canvas_width = width;
  doc_in.canvas_height = height;
  doc_in.main_segments = std::move(main.segments);
  doc_in.materials = std::move(materials);
  doc_in.platform = tpl.platform;
  Value document = draft_document(std::move(doc_in));
  if (in.captions) {
    Array& tracks = document.as_object()["tracks"].as_array();
    if (in.captions->highlight)
      tracks.push_back(
          track_record(ids.next(), "text", std::move(caption_tracks.boxes), 0, "Caption boxes"));
    tracks.push_back(
        track_record(ids.next(), "text", std::move(caption_tracks.captions), 0, "Captions"));
  }
  if (auto added = capcut_add_layers(in, document, main, resources, width, height, ids); !added)
    return fail(added.error());

  DraftFacts facts;
  facts.draft_id = ids.next();
  facts.name = name;
  facts.folder = folder;
  facts.drafts_root = root;
  facts.media_path = meta_path;
  facts.media_duration_us = source_us;
  facts.width = width;
  facts.height = height;
  facts.duration_us = main.duration_us;
  facts.now_us = in.now_us ? std::max<std::int64_t>(*in.now_us, 0) : capcut_now_us();
  Value meta = draft_meta_info(facts);

  ExpectedDraft expected{main.clips,
                         static_cast<std::uint64_t>(std::max<std::int64_t>(main.duration_us, 0)),
                         text_segments};
  if (auto w = write_draft_files(folder, document, meta, in.cover, expected); !w)
    return fail(w.error());

  std::error_code copy_ec;
  fs::copy_file(root / "root_meta_info.json", folder / "root_meta_info.vantrel-backup.json",
                fs::copy_options::overwrite_existing, copy_ec);
  Value& store = member(*list, "all_draft_store");
  if (!store.is_array())
    return fail("registering the draft: CapCut's draft list has an unexpected format.");
  store.as_array().insert(store.as_array().begin(), draft_store_entry(facts));
  Value& counter = member(*list, "draft_ids");
  std::int64_t next = 1;
  if (counter.kind() == Value::Kind::NegInt)
    next = counter.as_neg_int() + 1;
  else if (counter.kind() == Value::Kind::PosInt &&
           counter.as_pos_int() < static_cast<std::uint64_t>(INT64_MAX))
    next = static_cast<std::int64_t>(counter.as_pos_int()) + 1;
  counter = next;
  if (auto w = write_json_atomic(root / "root_meta_info.json", *list); !w)
    return fail("registering the draft: " + w.error());
  fs::remove(folder / "root_meta_info.vantrel-backup.json", copy_ec);
  return WrittenDraft{name, folder, main.clips, expected.duration_us, copied};
}

}  // namespace vx_jobs::capcut
