#include "engines/QM_ProjectDoc/ProjectFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engines/common/EncodeParam.h"
#include "platform/kernel/Unicode.h"

namespace engines::project {

namespace {

// ---------------------------------------------------------------------------------------------
// The named fields of each record. Every field is one attribute of one element; the tables
// drive writing, reading and nothing else, so the two cannot drift apart.

enum class Kind { Int, UInt, Double, Text };

struct Field {
  const char* name;
  Kind kind;
  size_t offset;     // from the start of the record the element stands for
  size_t units = 0;  // Text: the field's size in UTF-16 units, terminator included
};

constexpr size_t kWaterMarkBase = offsetof(PDClipRecord, waterMark);
constexpr size_t kSubtitleBase = offsetof(PDClipRecord, subtitle);

#define PD_INT(name, type, member) Field{name, Kind::Int, offsetof(type, member)}
#define PD_DOUBLE(name, type, member) Field{name, Kind::Double, offsetof(type, member)}
#define PD_TEXT(name, type, member) \
  Field{name, Kind::Text, offsetof(type, member), sizeof(type::member) / sizeof(char16_t)}

const Field kEncodeFields[] = {
    PD_INT("size", DvdEncodeParam, size),
    PD_INT("width", DvdEncodeParam, width),
    PD_INT("height", DvdEncodeParam, height),
    PD_INT("reserved12", DvdEncodeParam, reserved12),
    PD_DOUBLE("frameRate", DvdEncodeParam, frameRate),
    PD_INT("videoBitrate", DvdEncodeParam, videoBitrate),
    PD_INT("rateControl", DvdEncodeParam, rateControl),
    PD_INT("maxBitrate", DvdEncodeParam, maxBitrate),
    PD_INT("minBitrate", DvdEncodeParam, minBitrate),
    PD_INT("bufferSize", DvdEncodeParam, bufferSize),
    PD_INT("gopSize", DvdEncodeParam, gopSize),
    PD_INT("bFrames", DvdEncodeParam, bFrames),
    Field{"reserved52", Kind::Int, 52},
    Field{"reserved56", Kind::Int, 56},
    PD_INT("aspect", DvdEncodeParam, aspect),
    PD_INT("audioCodec", DvdEncodeParam, audioCodec),
    PD_INT("audioBitrate", DvdEncodeParam, audioBitrate),
    PD_INT("reserved72", DvdEncodeParam, reserved72),
    PD_INT("sampleRate", DvdEncodeParam, sampleRate),
    PD_INT("channels", DvdEncodeParam, channels),
    PD_INT("previewEvery", DvdEncodeParam, previewEvery),
    PD_INT("menuSeconds", DvdEncodeParam, menuSeconds),
    Field{"reserved92", Kind::Int, 92},
    Field{"reserved96", Kind::Int, 96},
    Field{"reserved100", Kind::Int, 100},
    Field{"reserved104", Kind::Int, 104},
    Field{"reserved108", Kind::Int, 108},
};
static_assert(sizeof(DvdEncodeParam) == PD_ENCODE_BLOCK_BYTES);
static_assert(offsetof(DvdEncodeParam, reserved52) == 52 && offsetof(DvdEncodeParam, reserved92) == 92);

const Field kClipFields[] = {
    PD_INT("type", PDClipRecord, type),
    PD_DOUBLE("begin", PDClipRecord, beginTime),
    PD_DOUBLE("length", PDClipRecord, length),
    PD_DOUBLE("physicalBegin", PDClipRecord, physicalBegin),
    PD_TEXT("file", PDClipRecord, fileName),
    PD_DOUBLE("fadeIn", PDClipRecord, audioFadeIn),
    PD_DOUBLE("fadeOut", PDClipRecord, audioFadeOut),
    PD_INT("volume", PDClipRecord, volume),
    PD_INT("mute", PDClipRecord, audioMute),
    PD_INT("brightness", PDClipRecord, brightness),
    PD_INT("contrast", PDClipRecord, contrast),
    PD_INT("saturation", PDClipRecord, saturation),
    PD_INT("effects", PDClipRecord, effectFlags),
    PD_INT("deinterlace", PDClipRecord, deinterlace),
    PD_INT("flip", PDClipRecord, flipFlags),
    PD_INT("resize", PDClipRecord, resizeStyle),
};

const Field kCropFields[] = {
    PD_INT("present", PDClipRecord, cropPresent),
    Field{"left", Kind::Int, offsetof(PDClipRecord, crop) + 0},
    Field{"top", Kind::Int, offsetof(PDClipRecord, crop) + 4},
    Field{"right", Kind::Int, offsetof(PDClipRecord, crop) + 8},
    Field{"bottom", Kind::Int, offsetof(PDClipRecord, crop) + 12},
};

const Field kTransitionFields[] = {
    PD_TEXT("id", PDClipRecord, transitionId),
    Field{"seconds", Kind::UInt, offsetof(PDClipRecord, transitionSeconds)},
};

#define PD_WM_INT(name, member) Field{name, Kind::Int, kWaterMarkBase + offsetof(PDWaterMark, member)}
#define PD_WM_TEXT(name, member) \
  Field{name, Kind::Text, kWaterMarkBase + offsetof(PDWaterMark, member), sizeof(PDWaterMark::member) / 2}

const Field kWaterMarkFields[] = {
    PD_WM_INT("enabled", enabled),
    PD_WM_INT("kind", kind),
    PD_WM_TEXT("image", imageFile),
    PD_WM_TEXT("text", text),
    PD_WM_INT("colour", textColor),
    PD_WM_TEXT("font", fontName),
    PD_WM_INT("fontSize", fontSize),
    PD_WM_INT("style", textStyle),
    PD_WM_INT("transparency", transparency),
    PD_WM_INT("left", left),
    PD_WM_INT("top", top),
    PD_WM_INT("width", width),
    PD_WM_INT("height", height),
};

#define PD_SUB_INT(name, member) Field{name, Kind::Int, kSubtitleBase + offsetof(PDSubtitle, member)}

const Field kSubtitleFields[] = {
    PD_SUB_INT("shown", shown),
    PD_SUB_INT("stream", streamId),
    PD_SUB_INT("ownStyle", ownStyle),
    Field{"font", Kind::Text, kSubtitleBase + offsetof(PDSubtitle, fontName), sizeof(PDSubtitle::fontName) / 2},
    PD_SUB_INT("fontSize", fontSize),
    PD_SUB_INT("style", textStyle),
    PD_SUB_INT("colour", textColor),
    PD_SUB_INT("x", x),
    PD_SUB_INT("y", y),
    PD_SUB_INT("transparency", transparency),
};

const Field kBurnerFields[] = {
    PD_TEXT("tempFolder", PDBurnerRecord, tempFolder),
    PD_TEXT("dvdFolder", PDBurnerRecord, dvdFolder),
    PD_TEXT("isoFile", PDBurnerRecord, isoFile),
    PD_TEXT("volumeLabel", PDBurnerRecord, volumeLabel),
    PD_INT("iso", PDBurnerRecord, isoOutput),
    PD_INT("dvdFolderOutput", PDBurnerRecord, dvdFolderOutput),
    PD_INT("tvStandard", PDBurnerRecord, tvStandard),
    PD_INT("aspect", PDBurnerRecord, aspect),
    PD_INT("discType", PDBurnerRecord, discType),
    PD_INT("quality", PDBurnerRecord, quality),
};

#undef PD_INT
#undef PD_DOUBLE
#undef PD_TEXT
#undef PD_WM_INT
#undef PD_WM_TEXT
#undef PD_SUB_INT

template <size_t N>
constexpr size_t Count(const Field (&)[N]) {
  return N;
}

// ---------------------------------------------------------------------------------------------
// Text that XML 1.0 cannot carry.

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// XML 1.0 allows tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD and the
// characters above U+FFFF (well-formed surrogate pairs).
bool XmlCanCarry(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20) {
      if (c != u'\t' && c != u'\n' && c != u'\r') return false;
    } else if (IsHighSurrogate(c)) {
      if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return false;
      ++i;
    } else if (IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      return false;
    }
  }
  return true;
}

std::string HexUnits(std::u16string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(text.size() * 4);
  for (const char16_t c : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(c >> shift) & 0xF];
  return hex;
}

bool UnitsFromHex(std::string_view hex, std::u16string& text) {
  if (hex.size() % 4 != 0) return false;
  text.clear();
  text.reserve(hex.size() / 4);
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 4, value, 16);
    if (error != std::errc() || end != hex.data() + i + 4) return false;
    text += static_cast<char16_t>(value);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writing.

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct ParserFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using ParserPtr = std::unique_ptr<xmlParserCtxt, ParserFree>;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// libxml2 sets up its globals once, before any thread parses.
void InitLibxml() {
  static const bool done = [] {
    xmlInitParser();
    return true;
  }();
  (void)done;
}

template <typename T>
T Load(const uint8_t* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

template <typename T>
void Store(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

std::string DoubleText(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

xmlNode* AddElement(xmlNode* parent, const char* name, const uint8_t* record, const Field* fields, size_t count) {
  xmlNode* node = xmlNewChild(parent, nullptr, X(name), nullptr);
  if (!node) throw std::bad_alloc();
  std::string hexNames;
  for (size_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    std::string value;
    switch (field.kind) {
      case Kind::Int:
        value = std::to_string(Load<int32_t>(record, field.offset));
        break;
      case Kind::UInt:
        value = std::to_string(Load<uint32_t>(record, field.offset));
        break;
      case Kind::Double:
        value = DoubleText(Load<double>(record, field.offset));
        break;
      case Kind::Text: {
        std::u16string text;
        if (!FieldText(reinterpret_cast<const char16_t*>(record + field.offset), field.units, text))
          throw std::logic_error(std::string("the field ") + field.name + " of a record has no terminator");
        if (XmlCanCarry(text)) {
          value = platform::Utf16ToUtf8(text);
        } else {
          value = HexUnits(text);
          if (!hexNames.empty()) hexNames += ' ';
          hexNames += field.name;
        }
        break;
      }
    }
    if (!xmlNewProp(node, X(field.name), X(value.c_str()))) throw std::bad_alloc();
  }
  if (!hexNames.empty()) xmlNewProp(node, X("hex"), X(hexNames.c_str()));
  return node;
}

// ---------------------------------------------------------------------------------------------
// Reading.

// A damaged file: what is wrong and on which line (0 when no node is at fault).
struct Damage {
  long line;
  std::string what;
};

[[noreturn]] void Refuse(const xmlNode* node, std::string what) {
  throw Damage{node ? xmlGetLineNo(node) : 0, std::move(what)};
}

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

// An attribute's value; false when the element has none.
bool Attribute(const xmlNode* node, const char* name, std::string& value) {
  xmlChar* text = xmlGetNoNsProp(node, X(name));
  if (!text) return false;
  value = reinterpret_cast<const char*>(text);
  xmlFree(text);
  return true;
}

bool HexListed(const std::string& hexNames, const char* name) {
  const std::string_view names(hexNames);
  const size_t length = std::strlen(name);
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(' ', start);
    if (end == std::string_view::npos) end = names.size();
    if (end - start == length && names.compare(start, length, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

template <typename T>
bool ParseInteger(const std::string& text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseDouble(const std::string& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  // A NaN is written without its payload, so one read with a payload ("nan(12)") is kept as
  // the plain NaN of its sign: what is read is what the next save writes.
  if (std::isnan(value)) value = std::copysign(std::numeric_limits<double>::quiet_NaN(), value);
  return true;
}

std::string Quoted(const std::string& text) {
  // A damaged value is shown, but never at a length that floods the message.
  constexpr size_t kShown = 40;
  return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

void ReadText(const xmlNode* node, const std::string& context, const std::string& value, bool hex, size_t units,
              const char* name, std::u16string& text) {
  if (hex) {
    if (!UnitsFromHex(value, text))
      Refuse(node, std::string(name) + " of " + context + " is not UTF-16 units in hexadecimal");
    if (text.find(u'\0') != std::u16string::npos) Refuse(node, std::string(name) + " of " + context + " holds a zero unit");
  } else {
    text = platform::Utf8ToUtf16(value);
  }
  if (text.size() > units - 1)
    Refuse(node, std::string(name) + " of " + context + " is longer than " + std::to_string(units - 1) + " characters");
}

void ReadElement(const xmlNode* node, const std::string& context, uint8_t* record, const Field* fields, size_t count) {
  std::string hexNames;
  Attribute(node, "hex", hexNames);
  for (size_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    std::string value;
    if (!Attribute(node, field.name, value)) Refuse(node, context + " has no " + field.name);
    const auto notNumber = [&](const char* what) {
      Refuse(node, std::string(field.name) + "=" + Quoted(value) + " of " + context + " is not " + what);
    };
    switch (field.kind) {
      case Kind::Int: {
        int32_t number = 0;
        if (!ParseInteger(value, number)) notNumber("a 32-bit integer");
        Store(record, field.offset, number);
        break;
      }
      case Kind::UInt: {
        uint32_t number = 0;
        if (!ParseInteger(value, number)) notNumber("an unsigned 32-bit integer");
        Store(record, field.offset, number);
        break;
      }
      case Kind::Double: {
        double number = 0;
        if (!ParseDouble(value, number)) notNumber("a number");
        Store(record, field.offset, number);
        break;
      }
      case Kind::Text: {
        std::u16string text;
        ReadText(node, context, value, HexListed(hexNames, field.name), field.units, field.name, text);
        char16_t* target = reinterpret_cast<char16_t*>(record + field.offset);
        std::memset(target, 0, field.units * sizeof(char16_t));
        std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
        break;
      }
    }
  }
}

// The one child element of that name; refused when missing or repeated.
const xmlNode* OnlyChild(const xmlNode* parent, const char* name, const std::string& context) {
  const xmlNode* found = nullptr;
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (!Is(child, name)) continue;
    if (found) Refuse(child, context + " has more than one " + name);
    found = child;
  }
  if (!found) Refuse(parent, context + " has no " + name);
  return found;
}

PDClipRecord ReadClip(const xmlNode* node, const std::string& context) {
  PDClipRecord clip;
  InitClipRecord(clip);
  uint8_t* record = reinterpret_cast<uint8_t*>(&clip);
  ReadElement(node, context, record, kClipFields, Count(kClipFields));
  ReadElement(OnlyChild(node, "Crop", context), "the crop of " + context, record, kCropFields, Count(kCropFields));
  ReadElement(OnlyChild(node, "Transition", context), "the transition of " + context, record, kTransitionFields,
              Count(kTransitionFields));
  ReadElement(OnlyChild(node, "Watermark", context), "the watermark of " + context, record, kWaterMarkFields,
              Count(kWaterMarkFields));
  ReadElement(OnlyChild(node, "Subtitle", context), "the subtitle of " + context, record, kSubtitleFields,
              Count(kSubtitleFields));
  return clip;
}

Title ReadTitle(const xmlNode* node, int number) {
  const std::string context = "title " + std::to_string(number);
  Title title;
  ReadElement(OnlyChild(node, "Encoding", context), "the encoding block of " + context, title.encodeBlock.data(),
              kEncodeFields, Count(kEncodeFields));
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (!Is(child, "Clip")) continue;
    if (title.clips.size() >= static_cast<size_t>(PD_MAX_CLIPS))
      Refuse(child, context + " has more than " + std::to_string(PD_MAX_CLIPS) + " clips");
    title.clips.push_back(ReadClip(child, "clip " + std::to_string(title.clips.size() + 1) + " of " + context));
  }
  return title;
}

std::u16string ReadMenu(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
      text += reinterpret_cast<const char*>(child->content);
  }
  std::string hexNames;
  Attribute(node, "hex", hexNames);
  std::u16string menu;
  ReadText(node, "the menu", text, HexListed(hexNames, "text"), static_cast<size_t>(PD_MAX_MENU_UNITS) + 1, "the text",
           menu);
  return menu;
}

std::string ParseErrorText(xmlParserCtxt* context) {
  const xmlError* error = xmlCtxtGetLastError(context);
  if (!error || !error->message) return "line 1, column 1: the file is not XML";
  std::string message = error->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return "line " + std::to_string(error->line) + ", column " + std::to_string(error->int2) + ": " + message;
}

}  // namespace

bool FieldText(const char16_t* field, size_t units, std::u16string& text) {
  for (size_t i = 0; i < units; ++i) {
    if (field[i] == 0) {
      text.assign(field, i);
      return true;
    }
  }
  return false;
}

bool SameProject(const Project& a, const Project& b) {
  if (a.titles.size() != b.titles.size() || a.menuXml != b.menuXml ||
      std::memcmp(&a.burner, &b.burner, sizeof a.burner) != 0)
    return false;
  for (size_t t = 0; t < a.titles.size(); ++t) {
    const Title& x = a.titles[t];
    const Title& y = b.titles[t];
    if (x.encodeBlock != y.encodeBlock || x.clips.size() != y.clips.size()) return false;
    for (size_t c = 0; c < x.clips.size(); ++c)
      if (std::memcmp(&x.clips[c], &y.clips[c], sizeof(PDClipRecord)) != 0) return false;
  }
  return true;
}

std::string WriteProject(const Project& project) {
  InitLibxml();
  DocPtr doc(xmlNewDoc(X("1.0")));
  if (!doc) throw std::bad_alloc();
  xmlNode* root = xmlNewNode(nullptr, X("BrantwellProject"));
  if (!root) throw std::bad_alloc();
  xmlDocSetRootElement(doc.get(), root);
  xmlNewProp(root, X("format"), X(std::to_string(kProjectFormat).c_str()));

  for (const Title& title : project.titles) {
    xmlNode* titleNode = xmlNewChild(root, nullptr, X("Title"), nullptr);
    if (!titleNode) throw std::bad_alloc();
    AddElement(titleNode, "Encoding", title.encodeBlock.data(), kEncodeFields, Count(kEncodeFields));
    for (const PDClipRecord& clip : title.clips) {
      const uint8_t* record = reinterpret_cast<const uint8_t*>(&clip);
      xmlNode* clipNode = AddElement(titleNode, "Clip", record, kClipFields, Count(kClipFields));
      AddElement(clipNode, "Crop", record, kCropFields, Count(kCropFields));
      AddElement(clipNode, "Transition", record, kTransitionFields, Count(kTransitionFields));
      AddElement(clipNode, "Watermark", record, kWaterMarkFields, Count(kWaterMarkFields));
      AddElement(clipNode, "Subtitle", record, kSubtitleFields, Count(kSubtitleFields));
    }
  }
  AddElement(root, "Burner", reinterpret_cast<const uint8_t*>(&project.burner), kBurnerFields, Count(kBurnerFields));

  xmlNode* menu = xmlNewChild(root, nullptr, X("Menu"), nullptr);
  if (!menu) throw std::bad_alloc();
  if (XmlCanCarry(project.menuXml)) {
    // A text node's content is escaped when the document is written.
    xmlNodeAddContent(menu, X(platform::Utf16ToUtf8(project.menuXml).c_str()));
  } else {
    xmlNodeAddContent(menu, X(HexUnits(project.menuXml).c_str()));
    xmlNewProp(menu, X("hex"), X("text"));
  }

  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  std::string bytes;
  xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT);
  const bool written = save && xmlSaveDoc(save, doc.get()) >= 0;
  const bool closed = save && xmlSaveClose(save) >= 0;
  if (written && closed)
    bytes.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  if (!written || !closed) throw std::runtime_error("the XML writer failed");
  return bytes;
}

ReadOutcome ReadProject(std::string_view bytes, Project& project) {
  ReadOutcome outcome;
  if (bytes.empty()) {
    outcome.what = "the file is empty";
    return outcome;
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    outcome.what = "the file is too large";
    return outcome;
  }
  InitLibxml();
  ParserPtr parser(xmlNewParserCtxt());
  if (!parser) throw std::bad_alloc();
  // UTF-8 whatever the file declares; nothing from the network, no external entities or
  // document types, and libxml2's size limits stay on (no XML_PARSE_HUGE).
  DocPtr doc(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), "project.xml", "UTF-8",
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES));
  if (!doc || !parser->wellFormed) {
    outcome.what = ParseErrorText(parser.get());
    return outcome;
  }
  try {
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (doc->intSubset || doc->extSubset) Refuse(root, "a project carries no document type");
    if (!root || !Is(root, "BrantwellProject"))
      Refuse(root, "the root element is not <BrantwellProject>");
    std::string format;
    if (!Attribute(root, "format", format)) Refuse(root, "the project has no format");
    long long number = 0;
    if (!ParseInteger(format, number)) Refuse(root, "format=" + Quoted(format) + " is not a number");
    if (number > kProjectFormat) {
      outcome.kind = ReadOutcome::Kind::Newer;
      outcome.format = number;
      return outcome;
    }
    if (number < 1) Refuse(root, "format " + format + " is not a project format");

    Project read;
    const xmlNode* burner = nullptr;
    const xmlNode* menu = nullptr;
    for (const xmlNode* child = root->children; child; child = child->next) {
      if (Is(child, "Title")) {
        if (read.titles.size() >= static_cast<size_t>(PD_MAX_TITLES))
          Refuse(child, "the project has more than " + std::to_string(PD_MAX_TITLES) + " titles");
        read.titles.push_back(ReadTitle(child, static_cast<int>(read.titles.size()) + 1));
      } else if (Is(child, "Burner")) {
        if (burner) Refuse(child, "the project has more than one Burner");
        burner = child;
      } else if (Is(child, "Menu")) {
        if (menu) Refuse(child, "the project has more than one Menu");
        menu = child;
      }
    }
    if (!burner) Refuse(root, "the project has no Burner");
    if (!menu) Refuse(root, "the project has no Menu");
    ReadElement(burner, "the burner settings", reinterpret_cast<uint8_t*>(&read.burner), kBurnerFields,
                Count(kBurnerFields));
    read.menuXml = ReadMenu(menu);
    project = std::move(read);
    outcome.kind = ReadOutcome::Kind::Read;
  } catch (const Damage& damage) {
    outcome.what = damage.line > 0 ? "line " + std::to_string(damage.line) + ": " + damage.what : damage.what;
  }
  return outcome;
}

}  // namespace engines::project
