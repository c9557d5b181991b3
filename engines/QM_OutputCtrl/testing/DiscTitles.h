#pragma once

// For tests: what a DVD player reads of an authored disc's titles (a folder, an ISO image or a
// file a pseudo-drive burned): the playing time of each title, where its chapters start, and
// the volume label.
// Header-only; link libdvdread.

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdint>
#include <string>
#include <vector>

namespace outputctrl::testing {

// A playing time of the IFO files (hours, minutes, seconds and frames in BCD; the frame rate in
// the top bits of the frame byte), seconds.
inline double PlaybackSeconds(const dvd_time_t& time) {
  auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
  const double rate = ((time.frame_u & 0xC0) >> 6) == 1 ? 25.0 : 30000.0 / 1001.0;
  return bcd(time.hour) * 3600.0 + bcd(time.minute) * 60.0 + bcd(time.second) + bcd(time.frame_u & 0x3F) / rate;
}

// Calls `visit(vts, parts)` for each title of the disc, in the disc's title order, with its
// title set's IFO open and its parts of title; stops at a title set that cannot be read.
template <class Visit> void ForEachTitle(const std::string& disc, Visit visit) {
  dvd_reader_t* dvd = DVDOpen(disc.c_str());
  if (!dvd) return;
  if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
    const tt_srpt_t* titles = vmg->tt_srpt;
    for (int t = 0; titles && t < titles->nr_of_srpts; ++t) {
      const title_info_t& title = titles->title[t];
      ifo_handle_t* vts = ifoOpen(dvd, title.title_set_nr);
      if (!vts) break;
      visit(*vts, vts->vts_ptt_srpt->title[title.vts_ttn - 1]);
      ifoClose(vts);
    }
    ifoClose(vmg);
  }
  DVDClose(dvd);
}

// The playing time of each title of the disc, in order; empty when it cannot be read.
inline std::vector<double> TitleSeconds(const std::string& disc) {
  std::vector<double> seconds;
  ForEachTitle(disc, [&](const ifo_handle_t& vts, const ttu_t& parts) {
    seconds.push_back(PlaybackSeconds(vts.vts_pgcit->pgci_srp[parts.ptt[0].pgcn - 1].pgc->playback_time));
  });
  return seconds;
}

// Where each chapter of each title starts, seconds from the title's start, in the disc's
// title order: the playing times of the cells before the chapter's first cell.
inline std::vector<std::vector<double>> ChapterStarts(const std::string& disc) {
  std::vector<std::vector<double>> titlesChapters;
  ForEachTitle(disc, [&](const ifo_handle_t& vts, const ttu_t& parts) {
    std::vector<double> starts;
    for (int p = 0; p < parts.nr_of_ptts; ++p) {
      const pgc_t* pgc = vts.vts_pgcit->pgci_srp[parts.ptt[p].pgcn - 1].pgc;
      const int firstCell = pgc->program_map[parts.ptt[p].pgn - 1];
      double at = 0;
      for (int cell = 1; cell < firstCell; ++cell) at += PlaybackSeconds(pgc->cell_playback[cell - 1].playback_time);
      starts.push_back(at);
    }
    titlesChapters.push_back(starts);
  });
  return titlesChapters;
}

// The UDF volume label of an image or burned disc ("" for a folder or an unreadable disc).
inline std::string VolumeLabel(const std::string& disc) {
  std::string label;
  if (dvd_reader_t* dvd = DVDOpen(disc.c_str())) {
    char volume[33] = {};
    if (DVDUDFVolumeInfo(dvd, volume, sizeof volume, nullptr, 0) == 0) label = volume;
    DVDClose(dvd);
  }
  return label;
}

}  // namespace outputctrl::testing
