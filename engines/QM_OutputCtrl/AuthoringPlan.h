#pragma once

// Turns the job's inputs into an authoring plan, refusing what would make a broken disc:
// one TV standard, DVD resolutions and audio, chapters inside their titles, menus within the
// DVD's button limits, overlays a sub-picture can show. Groups the titles into title sets of
// one video and audio layout each, and writes the XML for dvdauthor and spumux. Pure
// functions; any thread.

#include <string>
#include <vector>

#include "engines/QM_OutputCtrl/MenuDescription.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_OutputCtrl/TitleProbe.h"

namespace outputctrl {

constexpr int kMaxTitles = 99;
constexpr int kMaxMenuPages = 99;
constexpr int kMaxButtons43 = 36;
constexpr int kMaxButtonsWide = 18;
constexpr double kDefaultChapterSeconds = 300;
// dvdauthor starts a chapter at the video unit (a GOP, at most a second) that holds its mark:
// a mark needs this much after the mark before it, or the two share a unit and one is lost,
constexpr double kChapterGap = 1.0;
// and this much of the title's video after it, so that it lies inside the video whatever
// little offset the file's other streams start at.
constexpr double kChapterEndRoom = 0.5;
// A mark this little past the title's end only shows that the encoded title came out a few
// frames shorter than planned: it is left out. A mark further out is a fault.
constexpr double kChapterEndSlack = 1.0;

struct PlannedTitle {
  TitleInfo info;
  std::vector<double> chapters;  // starts in seconds, the first 0, each one the disc will have
  int titleSet = 0;              // 1-based
  int discNumber = 0;            // 1-based number on the disc: the job's order
};

struct Plan {
  bool pal = false;
  bool wideMenus = false;
  std::vector<PlannedTitle> titles;       // in the job's order
  std::vector<std::vector<int>> titleSets;  // indices into titles
  std::vector<MenuPage> pages;            // empty: no menu
};

// Empty on success. chapters[i] may be empty (a chapter every chapterSeconds) and may
// be shorter than titles. The plan keeps only the marks a disc can start a chapter at.
std::string MakePlan(const OCEncParam& block, const std::vector<TitleInfo>& titles,
                     const std::vector<std::vector<double>>& chapters, const std::vector<MenuPage>& pages, Plan& plan,
                     double chapterSeconds = kDefaultChapterSeconds);

// menuVobs[p]: the finished menu VOB (with its sub-pictures) of page p.
std::string DvdauthorXml(const Plan& plan, const std::string& destination, const std::vector<std::string>& menuVobs);
std::string SpumuxXml(const Plan& plan, size_t page, const std::string& highlightPng, const std::string& selectPng);

std::string XmlEscape(const std::string& text);

}  // namespace outputctrl
