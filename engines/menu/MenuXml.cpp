/*
 * Converts a MenuDocument to XML text and back with libxml2. WriteMenuXml builds a <menu> root
 * that carries the format version. Under it go a <titles> list giving each title's thumbnail by
 * index, and one <page> per page holding its <template>, its own pictures, slots, buttons and text
 * items; the tree is then serialized and returned as UTF-16. ReadMenuXml parses the text in memory
 * without network access and refuses document types, newer versions and structural problems, then
 * walks the same elements back into a fresh MenuDocument. Every reading helper throws Damaged on a
 * problem; the one catch in ReadMenuXml turns it into `error`, and the caller's document is
 * replaced only when the whole text was read.
 */
#include "engines/menu/MenuXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>

#include "platform/kernel/Unicode.h"

namespace engines::menu {

namespace {

// The document format's version; a newer one is refused rather than half read.
constexpr int kVersion = 1;

// libxml2 wants its parser set up once before threads use it.
void InitLibxml() {
  // A function-local static is initialised once even when several threads arrive at the same time,
  // so xmlInitParser runs a single time.
  static const bool done = [] {
    xmlInitParser();
    return true;
  }();
  (void)done;
}

// Lets DocPtr free the document on every way out, including a Damaged thrown from deep inside the
// reading helpers.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// libxml2 takes its strings as unsigned xmlChar; this only reinterprets the pointer and copies
// nothing.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

std::string RectText(const Rect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

// The reverse of ParseColour: COLORREF 0x0080FF is written as "#FF8000". Eight bytes hold '#', six
// digits and the terminator.
std::string ColourText(uint32_t colorref) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
  return text;
}

xmlNode* Child(xmlNode* parent, const char* name) { return xmlNewChild(parent, nullptr, X(name), nullptr); }

void Set(xmlNode* node, const char* name, const std::string& value) { xmlNewProp(node, X(name), X(value.c_str())); }
// Characters XML 1.0 cannot carry (control characters other than tab and line breaks) are
// left out, so that the menu can always read back what it wrote.
void Set(xmlNode* node, const char* name, const std::u16string& value) {
  // Removes code units below 0x20 other than tab, line feed and carriage return, and also the
  // units 0xFFFE and 0xFFFF; the rest is converted to UTF-8. A heading holding u"\x01A" is written
  // as "A".
  std::u16string clean;
  clean.reserve(value.size());
  for (const char16_t c : value)
    if ((c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c != 0xFFFE && c != 0xFFFF) clean += c;
  Set(node, name, Utf8(clean));
}
void Set(xmlNode* node, const char* name, int value) { Set(node, name, std::to_string(value)); }

// These are written as each button's kind, and ButtonIndex maps them back to the same indexes, so
// the list must stay in PageButton's order.
const char* const kButtonNames[kPageButtonCount] = {"previous", "play", "next"};

// Writes the template's scalar fields as attributes and its slots and buttons as child elements.
// ReadTemplate requires every attribute written here except wide_background, which is left out
// while it is empty.
void WriteTemplate(xmlNode* parent, const MenuTemplate& t) {
  xmlNode* node = Child(parent, "template");
  Set(node, "folder", t.folder);
  Set(node, "name", t.name);
  Set(node, "category", t.category);
  Set(node, "preview", t.preview);
  Set(node, "background", t.background);
  if (!t.wideBackground.empty()) Set(node, "wide_background", t.wideBackground);
  Set(node, "frame", t.frame);
  Set(node, "frame_window", RectText(t.frameWindow));
  Set(node, "heading", t.heading);
  Set(node, "heading_rect", RectText(t.headingRect));
  Set(node, "heading_font", t.headingFont);
  Set(node, "heading_size", t.headingSize);
  Set(node, "heading_color", ColourText(t.headingColor));
  Set(node, "title_font", t.titleFont);
  Set(node, "title_size", t.titleSize);
  Set(node, "title_color", ColourText(t.titleColor));
  Set(node, "highlight_color", ColourText(t.highlightColor));
  Set(node, "select_color", ColourText(t.selectColor));
  for (const Rect& slot : t.slots) Set(Child(node, "slot"), "rect", RectText(slot));
  for (int i = 0; i < kPageButtonCount; ++i) {
    xmlNode* button = Child(node, "button");
    Set(button, "kind", kButtonNames[i]);
    Set(button, "path", t.buttons[static_cast<size_t>(i)]);
    Set(button, "rect", RectText(t.buttonRects[static_cast<size_t>(i)]));
  }
}

// A page carries its whole template with it, so reading the page back takes the layout from the
// XML and never reopens the template's folder.
void WritePage(xmlNode* parent, const PageContent& page) {
  xmlNode* node = Child(parent, "page");
  WriteTemplate(node, page.layout);
  Set(Child(node, "background"), "path", page.background);
  Set(Child(node, "audio"), "path", page.audio);
  Set(Child(node, "frame"), "path", page.frame);
  // titleFrames is a map ordered by title index, so the same content is always written in the same
  // order.
  for (const auto& [title, path] : page.titleFrames) {
    xmlNode* frame = Child(node, "title_frame");
    Set(frame, "title", title);
    Set(frame, "path", path);
  }
  for (const Rect& slot : page.slots) Set(Child(node, "slot"), "rect", RectText(slot));
  for (int i = 0; i < kPageButtonCount; ++i) {
    xmlNode* button = Child(node, "button");
    Set(button, "kind", kButtonNames[i]);
    Set(button, "path", page.buttons[static_cast<size_t>(i)]);
    Set(button, "rect", RectText(page.buttonRects[static_cast<size_t>(i)]));
  }
  for (const TextItem& item : page.texts) {
    xmlNode* text = Child(node, "text");
    Set(text, "text", item.text);
    Set(text, "font", item.font);
    Set(text, "size", item.size);
    Set(text, "color", ColourText(item.color));
    Set(text, "style", static_cast<int>(item.style));
    Set(text, "rect", RectText(item.box));
    // given_width and given_height are written together and only while both are set; ReadPage then
    // requires both as soon as either appears.
    if (item.givenWidth > 0 && item.givenHeight > 0) {
      Set(text, "given_width", item.givenWidth);
      Set(text, "given_height", item.givenHeight);
    }
  }
}

// `message` without the lines it names ("... in tag menu line 1" gives "... in tag menu"): the
// parser names the line where an element it could not close began, which is not where it found
// the fault.
std::string WithoutLineNames(const std::string& message) {
  std::string text;
  size_t from = 0;
  for (size_t at = message.find(" line "); at != std::string::npos; at = message.find(" line ", at + 1)) {
    size_t end = at + 6;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
    const bool number = end > at + 6 && (end == message.size() || !std::isalnum(static_cast<unsigned char>(message[end])));
    if (!number) continue;
    text += message.substr(from, at - from);
    from = end;
  }
  // Appends whatever follows the last dropped number, or the whole message when none was dropped.
  return text + message.substr(from);
}

// Reading: every problem throws this, naming what is wrong.
struct Damaged {
  // Thrown by every reading helper, so a problem found deep inside a page unwinds straight to
  // ReadMenuXml's catch, which adds the common prefix.
  std::string what;
};

bool Is(const xmlNode* node, const char* name) {
  // The node type is checked first because text and comment nodes also appear in the children
  // lists walked below.
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

std::string Attribute(xmlNode* node, const char* name, bool required = true) {
  // xmlGetProp returns a copy that has to be released with xmlFree, so the value is copied into a
  // std::string first. An absent optional attribute comes back empty, the same as one present with
  // an empty value.
  xmlChar* value = xmlGetProp(node, X(name));
  if (!value) {
    if (required)
      throw Damaged{std::string("<") + reinterpret_cast<const char*>(node->name) + "> has no " + name +
                    " (line " + std::to_string(xmlGetLineNo(node)) + ")"};
    return {};
  }
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

std::u16string TextAttribute(xmlNode* node, const char* name, bool required = true) {
  return platform::Utf8ToUtf16(Attribute(node, name, required));
}

// Item texts and font names hold at most 255 units; a longer one is cut (not between the two
// halves of a surrogate pair).
std::u16string Limited(std::u16string text) {
  // Cuts the text to kTextUnitsMax units. If the last unit kept is a high surrogate (0xD800 ..
  // 0xDBFF), it is dropped too, leaving 254 units rather than half a character.
  if (text.size() > static_cast<size_t>(kTextUnitsMax)) {
    text.resize(static_cast<size_t>(kTextUnitsMax));
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  return text;
}

int IntAttribute(xmlNode* node, const char* name, int low, int high) {
  const std::string text = Attribute(node, name);
  int value = 0;
  // The whole text must be the number. from_chars takes no leading blank or '+', so " 5" and "+5"
  // are refused as well as "5x"; values beyond int fail in from_chars, and the rest are checked
  // against low .. high.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw Damaged{std::string(name) + "=\"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                  std::to_string(high) + " (line " + std::to_string(xmlGetLineNo(node)) + ")"};
  return value;
}

// What a rectangle of the menu is drawn on: a place on the page, or a window in a frame
// picture's pixels.
enum class RectOn { Page, FramePicture };

// A rectangle, brought onto the page (or into a frame picture's range) as it is read: menus
// written before the templates were bounded may hold any int, and are read rather than refused.
Rect RectAttribute(xmlNode* node, const char* name, RectOn on, bool allowEmpty = false) {
  const std::string text = Attribute(node, name);
  int values[4] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  bool good = true;
  // Reads four integers separated by single commas and nothing else. "10,20,110,80" is accepted,
  // while "10, 20,110,80" fails because from_chars does not skip the blank.
  for (int i = 0; i < 4 && good; ++i) {
    const auto result = std::from_chars(at, end, values[i]);
    good = result.ec == std::errc();
    at = result.ptr;
    if (i < 3) good = good && at != end && *at++ == ',';
  }
  const Rect rect{values[0], values[1], values[2], values[3]};
  // Inverted rectangles are refused even when allowEmpty lets a zero width or height through. Only
  // then is the rectangle clamped, so a page rectangle -50,0,50,40 becomes 0,0,100,40.
  if (!good || at != end || (!allowEmpty && rect.Empty()) || rect.right < rect.left || rect.bottom < rect.top)
    throw Damaged{std::string(name) + "=\"" + text + "\" is not a rectangle (line " +
                  std::to_string(xmlGetLineNo(node)) + ")"};
  return on == RectOn::Page ? KeepInsideCanvas(rect) : ClampFrameWindow(rect);
}

uint32_t ColourAttribute(xmlNode* node, const char* name) {
  const std::string text = Attribute(node, name);
  uint32_t colorref = 0;
  if (!ParseColour(text, colorref))
    throw Damaged{std::string(name) + "=\"" + text + "\" is not a colour (line " + std::to_string(xmlGetLineNo(node)) +
                  ")"};
  return colorref;
}

int ButtonIndex(xmlNode* node) {
  // An unknown kind stops the whole read. A repeated kind just overwrites the earlier button of
  // that kind in the caller.
  const std::string kind = Attribute(node, "kind");
  for (int i = 0; i < kPageButtonCount; ++i)
    if (kind == kButtonNames[i]) return i;
  throw Damaged{"unknown button kind \"" + kind + "\""};
}

MenuTemplate ReadTemplate(xmlNode* node) {
  MenuTemplate t;
  t.folder = TextAttribute(node, "folder");
  t.name = TextAttribute(node, "name");
  t.category = TextAttribute(node, "category");
  t.preview = TextAttribute(node, "preview");
  t.background = TextAttribute(node, "background");
  t.wideBackground = TextAttribute(node, "wide_background", false);  // menus of 4:3 templates have none
  t.frame = TextAttribute(node, "frame");
  // A frame window may be empty, and it is clamped into the frame picture's range rather than onto
  // the canvas.
  t.frameWindow = RectAttribute(node, "frame_window", RectOn::FramePicture, true);
  t.heading = Limited(TextAttribute(node, "heading"));
  t.headingRect = RectAttribute(node, "heading_rect", RectOn::Page, true);
  t.headingFont = Limited(TextAttribute(node, "heading_font"));
  t.headingSize = IntAttribute(node, "heading_size", 1, 200);
  t.headingColor = ColourAttribute(node, "heading_color");
  t.titleFont = Limited(TextAttribute(node, "title_font"));
  t.titleSize = IntAttribute(node, "title_size", 1, 200);
  t.titleColor = ColourAttribute(node, "title_color");
  t.highlightColor = ColourAttribute(node, "highlight_color");
  t.selectColor = ColourAttribute(node, "select_color");
  // Slots and buttons are child elements. A button kind that never appears keeps MenuTemplate's
  // default rectangle and an empty path, and any other child is ignored.
  for (xmlNode* child = node->children; child; child = child->next) {
    if (Is(child, "slot")) {
      t.slots.push_back(RectAttribute(child, "rect", RectOn::Page));
    } else if (Is(child, "button")) {
      const int i = ButtonIndex(child);
      t.buttons[static_cast<size_t>(i)] = TextAttribute(child, "path");
      t.buttonRects[static_cast<size_t>(i)] = RectAttribute(child, "rect", RectOn::Page, true);
    }
  }
  // The same bound LoadMenuTemplate enforces, so a template read back has 1 to kMaxSlots slots.
  if (t.slots.empty() || t.slots.size() > static_cast<size_t>(kMaxSlots))
    throw Damaged{"a page's template has no slots or too many"};
  return t;
}

PageContent ReadPage(xmlNode* node) {
  PageContent page;
  bool haveTemplate = false;
  // Unrecognised children are skipped. A repeated <template>, <background>, <audio> or <frame>
  // keeps the last one, and a title that appears twice in <title_frame> keeps its last path.
  for (xmlNode* child = node->children; child; child = child->next) {
    if (Is(child, "template")) {
      page.layout = ReadTemplate(child);
      haveTemplate = true;
    } else if (Is(child, "background")) {
      page.background = TextAttribute(child, "path");
    } else if (Is(child, "audio")) {
      page.audio = TextAttribute(child, "path");
    } else if (Is(child, "frame")) {
      page.frame = TextAttribute(child, "path");
    } else if (Is(child, "title_frame")) {
      page.titleFrames[IntAttribute(child, "title", 0, 1 << 20)] = TextAttribute(child, "path");
    } else if (Is(child, "slot")) {
      // Unlike its template's slots, a page's slots may be empty rectangles.
      page.slots.push_back(RectAttribute(child, "rect", RectOn::Page, true));
    } else if (Is(child, "button")) {
      const int i = ButtonIndex(child);
      page.buttons[static_cast<size_t>(i)] = TextAttribute(child, "path");
      page.buttonRects[static_cast<size_t>(i)] = RectAttribute(child, "rect", RectOn::Page, true);
    } else if (Is(child, "text")) {
      TextItem item;
      item.text = Limited(TextAttribute(child, "text"));
      item.font = Limited(TextAttribute(child, "font"));
      item.size = IntAttribute(child, "size", 1, 200);
      item.color = ColourAttribute(child, "color");
      // 0 .. 15 covers every combination of the four TextStyleBit flags.
      item.style = static_cast<uint32_t>(IntAttribute(child, "style", 0, 15));
      item.box = RectAttribute(child, "rect", RectOn::Page, true);
      // The size the user gave a box that its text has grown; absent while the box has it.
      if (xmlHasProp(child, X("given_width")) || xmlHasProp(child, X("given_height"))) {
        // If either given size is present, both are required, and each must lie within the
        // canvas's width or height.
        item.givenWidth = IntAttribute(child, "given_width", 1, kCanvasWidth);
        item.givenHeight = IntAttribute(child, "given_height", 1, kCanvasHeight);
      }
      page.texts.push_back(std::move(item));
    }
  }
  if (!haveTemplate) throw Damaged{"a page has no template"};
  // The page's slots and its template's slots must be equal in number, so one slot number indexes
  // both lists.
  if (page.slots.size() != page.layout.slots.size()) throw Damaged{"a page's slots do not match its template"};
  return page;
}

}  // namespace

// Each title is written with its position as its index; ReadMenuXml requires exactly that order,
// starting at 0.
std::u16string WriteMenuXml(const MenuDocument& document) {
  InitLibxml();
  DocPtr doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewNode(nullptr, X("menu"));
  xmlDocSetRootElement(doc.get(), root);
  Set(root, "version", kVersion);
  xmlNode* titles = Child(root, "titles");
  for (size_t i = 0; i < document.thumbnails.size(); ++i) {
    xmlNode* title = Child(titles, "title");
    Set(title, "index", static_cast<int>(i));
    Set(title, "thumbnail", document.thumbnails[i]);
  }
  for (const auto& page : document.pages) WritePage(root, page);

  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  std::string text;
  // With XML_SAVE_NO_DECL no declaration is written, so nothing in the text returned as UTF-16
  // names a different encoding. XML_SAVE_FORMAT indents the elements.
  if (xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL)) {
    xmlSaveDoc(save, doc.get());
    xmlSaveClose(save);
    text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  }
  xmlBufferFree(buffer);
  return platform::Utf8ToUtf16(text);
}

bool ReadMenuXml(std::u16string_view xml, MenuDocument& document, std::string& error) {
  const std::string text = platform::Utf16ToUtf8(xml);
  // An empty string is refused before libxml2 is involved; an empty UTF-16 input converts to one.
  if (text.empty()) {
    error = "the menu XML is empty";
    return false;
  }
  InitLibxml();
  // The text is UTF-8 now whatever its declaration says; no network, no entities from outside.
  DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "menu.xml", "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* last = xmlGetLastError();
    error = "the menu XML is not well formed";
    if (last && last->message) {
      std::string message = last->message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      // One line: where the parser found the fault.
      error += ": " + WithoutLineNames(message) + " (line " + std::to_string(last->line) + ")";
    }
    return false;
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  try {
    // The menu never writes a document type; one in the text can only define entities.
    if (doc->intSubset || doc->extSubset) throw Damaged{"a menu carries no document type"};
    if (!root || !Is(root, "menu")) throw Damaged{"the root element is not <menu>"};
    // A missing or non-numeric version counts as damaged, and any version above kVersion is
    // refused.
    if (IntAttribute(root, "version", 1, 1000000) > kVersion) throw Damaged{"the menu was written by a newer version"};
    // Pages and titles are gathered in a local document, so `document` keeps its old content when
    // anything below throws.
    MenuDocument read;
    for (xmlNode* child = root->children; child; child = child->next) {
      if (Is(child, "page")) {
        read.pages.push_back(ReadPage(child));
      } else if (Is(child, "titles")) {
        for (xmlNode* title = child->children; title; title = title->next) {
          if (!Is(title, "title")) continue;
          const int index = IntAttribute(title, "index", 0, 100000);
          // Titles must be numbered 0, 1, 2 and so on in document order, because a title's
          // position in thumbnails is its index.
          if (index != static_cast<int>(read.thumbnails.size())) throw Damaged{"the titles are not in order"};
          read.thumbnails.push_back(TextAttribute(title, "thumbnail"));
        }
      }
    }
    // At least one page is required, while a document with no <titles> is accepted with no
    // thumbnails.
    if (read.pages.empty()) throw Damaged{"the menu has no page"};
    document = std::move(read);
    return true;
  } catch (const Damaged& damaged) {
    error = "the menu XML is damaged: " + damaged.what;
    return false;
  }
}

}  // namespace engines::menu
