#pragma once

// For tests: plays an authored DVD folder the way a DVD player does. libdvdnav runs the disc's
// navigation commands; the test presses buttons of the page that shows, or the remote's keys,
// and learns which titles then play, which page shows afterwards and its highlighted button. Main-menu pages are told apart by where their
// pictures lie in the menu VOB. A page with music is a moving menu that loops instead of holding
// a still picture: with `MenuPages::Looping` a page counts as shown once a navigation packet of
// it with buttons arrives. Header-only; link libdvdnav and libdvdread.

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace outputctrl::testing {

// The first and last sector of each main-menu page in the menu VOB (VIDEO_TS.VOB), in page
// order; `wide` (when given) answers whether the menus are 16:9.
inline std::vector<std::pair<uint32_t, uint32_t>> MenuPageSectors(const std::string& disc,
                                                                  bool* wide = nullptr) {
  std::vector<std::pair<uint32_t, uint32_t>> pages;
  dvd_reader_t* dvd = DVDOpen(disc.c_str());
  ifo_handle_t* vmg = dvd ? ifoOpen(dvd, 0) : nullptr;
  if (vmg && vmg->pgci_ut && vmg->pgci_ut->nr_of_lus > 0) {
    const pgcit_t* pgcit = vmg->pgci_ut->lu[0].pgcit;
    for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
      const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
      if (pgc && pgc->nr_of_cells > 0 && pgc->cell_playback)
        pages.emplace_back(uint32_t{pgc->cell_playback[0].first_sector},
                           uint32_t{pgc->cell_playback[pgc->nr_of_cells - 1].last_sector});
    }
    if (wide) *wide = vmg->vmgi_mat->vmgm_video_attr.display_aspect_ratio == 3;
  }
  if (vmg) ifoClose(vmg);
  if (dvd) DVDClose(dvd);
  return pages;
}

// How a menu page shows: holding its still picture, or looping with its music.
enum class MenuPages { Still, Looping };

// Plays an authored folder or image as a DVD player does.
class DiscPlayer {
 public:
  explicit DiscPlayer(const std::string& folder, MenuPages pages = MenuPages::Still) : m_looping(pages == MenuPages::Looping) {
    if (dvdnav_open(&m_nav, folder.c_str()) != DVDNAV_STATUS_OK) m_nav = nullptr;
    // Where each main-menu page lies in the menu VOB, to tell which page is showing.
    m_pages = MenuPageSectors(folder, &wideMenus);
  }
  ~DiscPlayer() {
    if (m_nav) dvdnav_close(m_nav);
  }
  DiscPlayer(const DiscPlayer&) = delete;
  DiscPlayer& operator=(const DiscPlayer&) = delete;
  bool ok() const { return m_nav && !m_pages.empty(); }
  size_t pageCount() const { return m_pages.size(); }
  dvdnav_t* nav() const { return m_nav; }

  // Runs until a menu page holds its still picture; answers its index (0-based, -1 when the
  // disc stopped or misbehaved) and appends the titles (1-based) that played on the way.
  int RunToMenu(std::vector<int>& titles) {
    int last = 0;
    return PlayUntil([&](int32_t event, const uint8_t* block) -> std::optional<int> {
      if (event == DVDNAV_NAV_PACKET && LoopingPageShows()) return ShowingPage();
      if (event == DVDNAV_STILL_FRAME && dvdnav_is_domain_vmgm(m_nav) &&
          reinterpret_cast<const dvdnav_still_event_t*>(block)->length == 0xff)
        return ShowingPage();
      if (event == DVDNAV_CELL_CHANGE) {
        const int title = PlayingTitle();
        if (title < 0) last = 0;
        else if (title > 0 && title != last) titles.push_back(last = title);
      }
      return std::nullopt;
    });
  }

  // Runs until a title plays; answers it (1-based, -1 when a menu page showed first or the
  // disc stopped).
  int RunIntoTitle() {
    return PlayUntil([&](int32_t event, const uint8_t*) -> std::optional<int> {
      if (event == DVDNAV_NAV_PACKET && LoopingPageShows()) return -1;
      if (event == DVDNAV_CELL_CHANGE && PlayingTitle() > 0) return PlayingTitle();
      if (event == DVDNAV_STILL_FRAME && dvdnav_is_domain_vmgm(m_nav)) return -1;
      return std::nullopt;
    });
  }

  // Presses button `number` (1-based) of the page that is showing.
  bool Press(int number) {
    pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    return pci && dvdnav_button_select_and_activate(m_nav, pci, number) == DVDNAV_STATUS_OK;
  }

  // The remote's keys on the page that is showing: Enter activates the highlighted button,
  // the arrows move the highlight.
  enum class Arrow { Up, Down, Left, Right };
  bool Enter() {
    pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    return pci && dvdnav_button_activate(m_nav, pci) == DVDNAV_STATUS_OK;
  }
  bool Move(Arrow arrow) {
    pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    if (!pci) return false;
    switch (arrow) {
      case Arrow::Up: return dvdnav_upper_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
      case Arrow::Down: return dvdnav_lower_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
      case Arrow::Left: return dvdnav_left_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
      case Arrow::Right: return dvdnav_right_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
    }
    return false;
  }
  // The remote's top menu key, and its menu key (the root menu of the playing title's set).
  bool TopMenu() { return dvdnav_menu_call(m_nav, DVD_MENU_Title) == DVDNAV_STATUS_OK; }
  bool Menu() { return dvdnav_menu_call(m_nav, DVD_MENU_Root) == DVDNAV_STATUS_OK; }

  // The button highlighted on the page that shows (1-based; 0 when none).
  int Highlighted() const {
    int32_t button = 0;
    dvdnav_get_current_highlight(m_nav, &button);
    return button;
  }

  // The buttons of the page that shows.
  int ButtonCount() const {
    const pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    return pci ? pci->hli.hl_gi.btn_ns & 0x3F : 0;
  }

  bool wideMenus = false;

 private:
  // Plays on, block by block, until `answer(event, block)` gives a result for an event; -1 when
  // the disc stops or misbehaves first. Still frames that are not answered are skipped, as a
  // player's viewer would, and so are waits.
  template <class Answer> int PlayUntil(Answer answer) {
    uint8_t block[DVD_VIDEO_LB_LEN];
    for (int events = 0; events < 400000; ++events) {
      int32_t event = 0, length = 0;
      if (dvdnav_get_next_block(m_nav, block, &event, &length) != DVDNAV_STATUS_OK || event == DVDNAV_STOP) return -1;
      if (const std::optional<int> result = answer(event, block)) return *result;
      if (event == DVDNAV_STILL_FRAME) dvdnav_still_skip(m_nav);
      else if (event == DVDNAV_WAIT) dvdnav_wait_skip(m_nav);
    }
    return -1;
  }

  // A looping page counts as shown once a navigation packet of it with buttons arrives.
  bool LoopingPageShows() const { return m_looping && dvdnav_is_domain_vmgm(m_nav) && ButtonCount() > 0; }

  // The title playing (1-based): -1 outside the titles' domain, 0 when it cannot be told.
  int PlayingTitle() const {
    if (!dvdnav_is_domain_vts(m_nav)) return -1;
    int32_t title = 0, part = 0;
    return dvdnav_current_title_info(m_nav, &title, &part) == DVDNAV_STATUS_OK && title > 0 ? title : 0;
  }

  int ShowingPage() const {
    const pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
    if (!pci) return -1;
    const uint32_t sector = pci->pci_gi.nv_pck_lbn;
    for (size_t i = 0; i < m_pages.size(); ++i)
      if (sector >= m_pages[i].first && sector <= m_pages[i].second) return static_cast<int>(i);
    return -1;
  }

  bool m_looping = false;
  dvdnav_t* m_nav = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> m_pages;
};

// The title each button of a page starts (1-based; 0 for a button that shows a page), the disc
// started afresh for each button; the page is the one `route` (buttons pressed from the first
// page) leads to. Empty when the disc does not play so far.
inline std::vector<int> ButtonTitles(const std::string& folder, const std::vector<int>& route,
                                     MenuPages pages = MenuPages::Still) {
  std::vector<int> titles;
  for (int button = 1, count = 0; count == 0 || button <= count; ++button) {
    DiscPlayer player(folder, pages);
    std::vector<int> played;
    if (!player.ok() || player.RunToMenu(played) < 0) return {};
    for (int step : route)
      if (!player.Press(step) || player.RunToMenu(played) < 0) return {};
    if (count == 0 && (count = player.ButtonCount()) == 0) return {};
    if (!player.Press(button)) return {};
    titles.push_back(std::max(player.RunIntoTitle(), 0));
  }
  return titles;
}

}  // namespace outputctrl::testing
