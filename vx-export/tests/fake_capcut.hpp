#pragma once
// A CapCut install of the test's own under `dir`: a drafts folder with an
// empty draft list, a version probe that answers 8.4.1 and a process probe
// that finds CapCut not running.

#include <filesystem>
#include <fstream>
#include <string>

#include "vx_export/export_editors.hpp"

namespace fake_capcut {

inline void script(const std::filesystem::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

inline vx_jobs::export_::EditorPlaces installed(const std::filesystem::path& dir) {
  vx_jobs::export_::EditorPlaces places;
  places.capcut_app = dir / "CapCut.app";
  places.capcut_drafts = dir / "drafts";
  places.probes = {dir / "plutil", dir / "pgrep"};
  script(places.probes.plutil, "echo 8.4.1");
  script(places.probes.pgrep, "exit 1");
  std::filesystem::create_directories(*places.capcut_drafts);
  std::ofstream(*places.capcut_drafts / "root_meta_info.json")
      << R"({"all_draft_store":[],"draft_ids":3})";
  return places;
}

}  // namespace fake_capcut
