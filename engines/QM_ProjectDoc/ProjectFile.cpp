/*
 * Converts a project (titles holding an encoding block and clip records, burner settings and a
 * menu text) to and from XML with libxml2. Tables of fields map each XML attribute to a byte
 * offset in a fixed-layout record, and the same tables drive both writing and reading. Writing
 * builds a tree and saves it indented. Reading walks the file as a stream of nodes, checks how
 * often each element occurs and whether its attributes parse, fills the records, and turns every
 * failure into a message with a line number. Texts that XML cannot carry travel as hexadecimal
 * UTF-16 units, named in a "hex" attribute.
 */
#include "engines/QM_ProjectDoc/ProjectFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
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

// One attribute of a record. Int and UInt occupy 4 bytes and Double 8 at `offset`; Text is a
// zero-terminated UTF-16 array of `units` units. Fields of nested structs use the nested struct's
// base in the clip record plus the member's own offset.
struct Field {
  const char* name;
  Kind kind;
  size_t offset;     // from the start of the record the element stands for
  size_t units = 0;  // Text: the field's size in UTF-16 units, terminator included
};

// Bases of the watermark and subtitle structs inside a clip record, so that their fields can be
// read straight from the clip record's bytes.
constexpr size_t kWaterMarkBase = offsetof(PDClipRecord, waterMark);
constexpr size_t kSubtitleBase = offsetof(PDClipRecord, subtitle);

// PD_TEXT divides the member's byte size by two, so a char16_t[512] member gives units = 512,
// terminator included.
#define PD_INT(name, type, member) Field{name, Kind::Int, offsetof(type, member)}
#define PD_DOUBLE(name, type, member) Field{name, Kind::Double, offsetof(type, member)}
#define PD_TEXT(name, type, member) \
  Field{name, Kind::Text, offsetof(type, member), sizeof(type::member) / sizeof(char16_t)}

// The encoding block's fields in layout order. Slots at 52, 56 and 92 to 108 are given by raw
// offset rather than by member, so they still round-trip as plain integers.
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
// The block is copied as raw bytes at these offsets, so its size and two of the raw offsets are
// checked at compile time against the layout this table assumes.
static_assert(sizeof(DvdEncodeParam) == PD_ENCODE_BLOCK_BYTES);
static_assert(offsetof(DvdEncodeParam, reserved52) == 52 && offsetof(DvdEncodeParam, reserved92) == 92);

// The clip's own scalars and its file name. Crop, transition, watermark and subtitle are written
// as child elements, each with its own table.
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

// The crop is four consecutive 32-bit integers starting at `crop`: left, top, right and bottom, 4
// bytes apart.
const Field kCropFields[] = {
    PD_INT("present", PDClipRecord, cropPresent),
    Field{"left", Kind::Int, offsetof(PDClipRecord, crop) + 0},
    Field{"top", Kind::Int, offsetof(PDClipRecord, crop) + 4},
    Field{"right", Kind::Int, offsetof(PDClipRecord, crop) + 8},
    Field{"bottom", Kind::Int, offsetof(PDClipRecord, crop) + 12},
};

// Seconds is unsigned, so a negative value in a file fails ParseInteger<uint32_t> and is refused
// instead of wrapping.
const Field kTransitionFields[] = {
    PD_TEXT("id", PDClipRecord, transitionId),
    Field{"seconds", Kind::UInt, offsetof(PDClipRecord, transitionSeconds)},
};

#define PD_WM_INT(name, member) Field{name, Kind::Int, kWaterMarkBase + offsetof(PDWaterMark, member)}
#define PD_WM_TEXT(name, member) \
  Field{name, Kind::Text, kWaterMarkBase + offsetof(PDWaterMark, member), sizeof(PDWaterMark::member) / 2}

// The offsets are relative to the clip record, not to PDWaterMark, so these fields are read from
// the same bytes as kClipFields.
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

// Like the watermark table, these offsets are taken from the start of the clip record through
// kSubtitleBase.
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

// Burner settings are one flat record written as a single element; its four paths and label are
// Text fields bounded by their arrays.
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

// The length of a table, taken from the array's type, so each call passes exactly as many fields
// as the table holds.
template <size_t N>
constexpr size_t Count(const Field (&)[N]) {
  return N;
}

// ---------------------------------------------------------------------------------------------
// Text that XML 1.0 cannot carry.

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
// A unit in 0xDC00..0xDFFF is valid only directly after a high surrogate; XmlCanCarry steps over
// such a pair rather than testing its second unit.
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// XML 1.0 allows tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD and the
// characters above U+FFFF (well-formed surrogate pairs).
bool XmlCanCarry(std::u16string_view text) {
  // Example: u"a\t" passes; u"\v" fails as a control character other than tab, LF or CR; u"\xD83D"
  // at the end fails because its high surrogate has no low unit after it.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20) {
      if (c != u'\t' && c != u'\n' && c != u'\r') return false;
    } else if (IsHighSurrogate(c)) {
      if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return false;
      // Skips the low half of the pair that was just checked.
      ++i;
    } else if (IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      return false;
    }
  }
  return true;
}

// Each unit becomes four upper-case hex digits, most significant first, so the result is exactly
// four times as long: U+00E9 gives "00E9" and a lone U+D800 gives "D800".
std::string HexUnits(std::u16string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(text.size() * 4);
  for (const char16_t c : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(c >> shift) & 0xF];
  return hex;
}

// Inverse of HexUnits. A length that is not a multiple of four is refused, and an empty string
// gives empty text and true.
bool UnitsFromHex(std::string_view hex, std::u16string& text) {
  if (hex.size() % 4 != 0) return false;
  text.clear();
  text.reserve(hex.size() / 4);
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 4, value, 16);
    // The end check refuses a group in which any of the four characters is not a hex digit; for
    // "12G4", from_chars stops at G.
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

// The document's text as libxml2 writes it with `options`; false when the writer failed.
bool SaveDocument(xmlDoc* doc, int options, std::string& bytes) {
  // The buffer is freed on every path, and `bytes` is only assigned when both the save and the
  // close succeed.
  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", options);
  // The close also flushes into the buffer, so the content is read only after xmlSaveClose has
  // returned without an error.
  const bool written = save && xmlSaveDoc(save, doc) >= 0;
  const bool closed = save && xmlSaveClose(save) >= 0;
  if (written && closed)
    bytes.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return written && closed;
}

// Reinterprets a C string as libxml2's unsigned character type without copying it.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// libxml2 sets up its globals once, before any thread parses.
void InitLibxml() {
  // A function-local static is initialised exactly once even when several threads make the first
  // call together, so xmlInitParser runs once.
  static const bool done = [] {
    xmlInitParser();
    return true;
  }();
  (void)done;
}

// While a file is read, libxml2's messages that no parser context carries (a failed encoding
// conversion, say) go nowhere: the parse error the reader reports says what was wrong, and a
// damaged file is no reason to write to the program's standard error. This thread only.
class QuietLibxml {
 public:
  // Keeps the handler and context in effect at construction and installs a handler that drops
  // every message. The destructor puts the saved pair back, also when an exception leaves the
  // scope.
  QuietLibxml() : m_context(xmlGenericErrorContext), m_handler(xmlGenericError) {
    xmlSetGenericErrorFunc(nullptr, &QuietLibxml::Ignore);
  }
  ~QuietLibxml() { xmlSetGenericErrorFunc(m_context, m_handler); }
  QuietLibxml(const QuietLibxml&) = delete;
  QuietLibxml& operator=(const QuietLibxml&) = delete;

 private:
  static void Ignore(void*, const char*, ...) {}
  void* m_context;
  xmlGenericErrorFunc m_handler;
};

// Load and Store go through memcpy, so fields at any offset of the byte array are read and written
// without alignment or aliasing problems.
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

// to_chars with no format gives the shortest text that from_chars reads back as the same double:
// 0.1 gives "0.1" and 1e300 gives "1e+300". Infinities and NaNs come out as "inf" and "nan", which
// ParseDouble accepts.
std::string DoubleText(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Adds the element `name` under `parent`, with one attribute per field in table order, and returns
// it so that callers can nest further elements. A text with no terminator inside its field throws
// logic_error; a text XmlCanCarry refuses is written in hex and its field name added to a
// space-separated list such as hex="file text".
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
  // The "hex" attribute appears only when some field needed it; on reading, a missing attribute
  // means no field is in hex.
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

[[noreturn]] void Refuse(long line, std::string what) { throw Damage{line, std::move(what)}; }

// Uses the node's line, or 0 when there is no node, which makes the message carry no line at all.
[[noreturn]] void Refuse(const xmlNode* node, std::string what) {
  Refuse(node ? xmlGetLineNo(node) : 0, std::move(what));
}

// An attribute's value; false when the element has none.
bool Attribute(const xmlNode* node, const char* name, std::string& value) {
  xmlChar* text = xmlGetNoNsProp(node, X(name));
  if (!text) return false;
  value = reinterpret_cast<const char*>(text);
  xmlFree(text);
  return true;
}

// Matches whole words only: in "file text", "text" is found but "tex" is not. Letting start reach
// the list's size lets the last word be tested; after it, start becomes size + 1 and the loop
// ends.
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

// Accepts decimal and exponent forms as well as "inf" and "nan"; as with integers, trailing
// characters or empty text are refused.
bool ParseDouble(const std::string& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  // A NaN is written without its payload, so one read with a payload ("nan(12)") is kept as
  // the plain NaN of its sign: what is read is what the next save writes.
  if (std::isnan(value)) value = std::copysign(std::numeric_limits<double>::quiet_NaN(), value);
  return true;
}

// A value of 50 characters is shown as its first 40 characters followed by "...".
std::string Quoted(const std::string& text) {
  // A damaged value is shown, but never at a length that floods the message.
  constexpr size_t kShown = 40;
  return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// Hex text is turned back into units and may hold no zero unit, since a zero would end the text
// early inside the fixed field. Plain text is converted from UTF-8. In both cases `units` includes
// the terminator, so a 512-unit field holds at most 511.
void ReadText(long line, const std::string& context, const std::string& value, bool hex, size_t units,
              const char* name, std::u16string& text) {
  if (hex) {
    if (!UnitsFromHex(value, text))
      Refuse(line, std::string(name) + " of " + context + " is not UTF-16 units in hexadecimal");
    if (text.find(u'\0') != std::u16string::npos) Refuse(line, std::string(name) + " of " + context + " holds a zero unit");
  } else {
    text = platform::Utf8ToUtf16(value);
  }
  if (text.size() > units - 1)
    Refuse(line, std::string(name) + " of " + context + " is longer than " + std::to_string(units - 1) + " characters");
}

// Every field in the table must be present as an attribute; attributes the table doesn't list are
// ignored. Record bytes that no field covers keep whatever the caller put there before.
void ReadElement(const xmlNode* node, const std::string& context, uint8_t* record, const Field* fields, size_t count) {
  std::string hexNames;
  Attribute(node, "hex", hexNames);
  for (size_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    std::string value;
    if (!Attribute(node, field.name, value)) Refuse(node, context + " has no " + field.name);
    // Refuse throws, so after a failed parse the Store that follows never runs.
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
        // Whether the text is in hex is decided per field, by the element's own "hex" list.
        ReadText(xmlGetLineNo(node), context, value, HexListed(hexNames, field.name), field.units, field.name, text);
        char16_t* target = reinterpret_cast<char16_t*>(record + field.offset);
        // The whole field is zeroed before the copy. Because ReadText limits the text to units -
        // 1, at least the last unit stays zero and the text always ends within its field.
        std::memset(target, 0, field.units * sizeof(char16_t));
        std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The file is read as a stream of nodes (libxml2's reader), never as a whole tree: a file takes
// about its own size again to read, however many elements it holds.

struct ReaderFree {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using ReaderPtr = std::unique_ptr<xmlTextReader, ReaderFree>;

// A file that is not well-formed: the parser's first error, where it found it.
struct NotXml {
  std::string what;
};

// Wraps one xmlTextReader over one file. OnError records the first error, and Read throws as soon
// as one is recorded, so a caller never goes on past a damaged spot.
class NodeReader {
 public:
  explicit NodeReader(std::string_view bytes) {
    // UTF-8 whatever the file declares; nothing from the network, no external entities or
    // document types, and libxml2's size limits stay on (no XML_PARSE_HUGE).
    m_reader.reset(xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), "project.xml", "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES));
    if (!m_reader) throw std::bad_alloc();
    xmlTextReaderSetStructuredErrorHandler(m_reader.get(), &NodeReader::OnError, this);
  }

  // Moves to the next node; false at the end of the file.
  bool Read() {
    const int result = xmlTextReaderRead(m_reader.get());
    // An error recorded by OnError also stops reading, even when the move itself reported success;
    // a failure with no recorded message gets the generic one.
    if (result < 0 || !m_firstError.empty()) {
      throw NotXml{m_firstError.empty() ? "line 1, column 1: the file is not XML" : m_firstError};
    }
    return result == 1;
  }

  int Type() const { return xmlTextReaderNodeType(m_reader.get()); }
  int Depth() const { return xmlTextReaderDepth(m_reader.get()); }
  bool IsEmpty() const { return xmlTextReaderIsEmptyElement(m_reader.get()) == 1; }
  // Matches the local name only when it has no prefix, so <x:Clip> is not taken for a Clip.
  bool IsElement(const char* name) const {
    return Type() == XML_READER_TYPE_ELEMENT && xmlStrcmp(xmlTextReaderConstLocalName(m_reader.get()), X(name)) == 0 &&
           xmlTextReaderConstPrefix(m_reader.get()) == nullptr;
  }
  // An empty element has no end node, so callers check IsEmpty before waiting for IsEndOf.
  bool IsEndOf(int depth) const { return Type() == XML_READER_TYPE_END_ELEMENT && Depth() == depth; }
  // The current node, valid until the next move.
  const xmlNode* Node() const { return xmlTextReaderCurrentNode(m_reader.get()); }
  long Line() const { return xmlGetLineNo(Node()); }
  const char* Value() const { return reinterpret_cast<const char*>(xmlTextReaderConstValue(m_reader.get())); }

  // Moves past the end of the current element, whatever it holds.
  void SkipElement() {
    // Non-elements and empty elements have no content and no end node to wait for, so there is
    // nothing to skip.
    if (Type() != XML_READER_TYPE_ELEMENT || IsEmpty()) return;
    const int depth = Depth();
    // Leaves the reader on the element's end tag; the caller's next Read moves past it.
    while (Read())
      if (IsEndOf(depth)) return;
  }

 private:
  static void OnError(void* data, xmlErrorPtr error) {
    auto* self = static_cast<NodeReader*>(data);
    // Only the first error of level XML_ERR_ERROR or above is kept; warnings and later errors are
    // dropped.
    if (!error || error->level < XML_ERR_ERROR || !self->m_firstError.empty()) return;
    std::string message = error->message ? error->message : "the file is not XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    // libxml2 quotes what it found (an encoding's name, say), at whatever length the file gave.
    constexpr size_t kShown = 160;
    if (message.size() > kShown) {
      size_t cut = kShown;
      while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
      message = message.substr(0, cut) + "...";
    }
    // The column is taken from int2 of libxml2's error record.
    self->m_firstError =
        "line " + std::to_string(error->line) + ", column " + std::to_string(error->int2) + ": " + message;
  }

  ReaderPtr m_reader;
  std::string m_firstError;
};

// Reads the children of the element the reader is on, up to its end. `children` names the
// elements that must each come exactly once (read by `read`); other elements are passed over.
// `context` names the element in messages.
template <size_t N, typename ReadChild>
void ReadOnlyChildren(NodeReader& reader, long line, const std::string& context, const char* const (&children)[N],
                      ReadChild read) {
  bool seen[N] = {};
  if (!reader.IsEmpty()) {
    const int depth = reader.Depth();
    while (reader.Read() && !reader.IsEndOf(depth)) {
      if (reader.Type() != XML_READER_TYPE_ELEMENT) continue;
      bool known = false;
      for (size_t i = 0; i < N && !known; ++i) {
        if (!reader.IsElement(children[i])) continue;
        known = true;
        if (seen[i]) Refuse(reader.Node(), context + " has more than one " + children[i]);
        seen[i] = true;
        read(i);
      }
      reader.SkipElement();
    }
  }
  for (size_t i = 0; i < N; ++i)
    if (!seen[i]) Refuse(line, context + " has no " + children[i]);
}

StoredClip ReadClip(NodeReader& reader, const std::string& context) {
  PDClipRecord clip;
  // Starting from InitClipRecord gives the record's defaults to bytes that no table covers.
  InitClipRecord(clip);
  uint8_t* record = reinterpret_cast<uint8_t*>(&clip);
  std::optional<double> transitionLength;
  ReadElement(reader.Node(), context, record, kClipFields, Count(kClipFields));
  static const char* const kChildren[] = {"Crop", "Transition", "Watermark", "Subtitle"};
  ReadOnlyChildren(reader, reader.Line(), context, kChildren, [&](size_t child) {
    switch (child) {
      case 0:
        ReadElement(reader.Node(), "the crop of " + context, record, kCropFields, Count(kCropFields));
        break;
      case 1: {
        ReadElement(reader.Node(), "the transition of " + context, record, kTransitionFields,
                    Count(kTransitionFields));
        // The exact length beside the whole seconds; a file of an older version has none.
        std::string value;
        if (Attribute(reader.Node(), "length", value)) {
          double seconds = 0;
          // A length that does not parse, or that IsLength rejects, is refused.
          if (!ParseDouble(value, seconds) || !IsLength(seconds))
            Refuse(reader.Node(), "length=" + Quoted(value) + " of the transition of " + context +
                                      " is not a length in seconds");
          transitionLength = seconds;
        }
        break;
      }
      case 2:
        ReadElement(reader.Node(), "the watermark of " + context, record, kWaterMarkFields, Count(kWaterMarkFields));
        break;
      default:
        ReadElement(reader.Node(), "the subtitle of " + context, record, kSubtitleFields, Count(kSubtitleFields));
        break;
    }
  });
  StoredClip stored;
  // Every text was read within its field's length, so each ends within its field.
  if (!StoredClip::FromRecord(clip, stored)) Refuse(reader.Line(), context + " cannot be kept");
  // A transition element without "length" leaves the clip with no length.
  stored.SetTransitionLength(transitionLength);
  return stored;
}

// Requires exactly one Encoding element and reads Clip elements in file order, numbering them from
// 1 in messages; other elements are skipped. ReadClip consumes the whole Clip through its child
// loop, so no SkipElement follows it.
Title ReadTitle(NodeReader& reader, int number) {
  const std::string context = "title " + std::to_string(number);
  const long line = reader.Line();
  Title title;
  bool encoding = false;
  if (!reader.IsEmpty()) {
    const int depth = reader.Depth();
    while (reader.Read() && !reader.IsEndOf(depth)) {
      if (reader.IsElement("Encoding")) {
        if (encoding) Refuse(reader.Node(), context + " has more than one Encoding");
        encoding = true;
        ReadElement(reader.Node(), "the encoding block of " + context, title.encodeBlock.data(), kEncodeFields,
                    Count(kEncodeFields));
        reader.SkipElement();
      } else if (reader.IsElement("Clip")) {
        // The count is checked before the next Clip is read, so the clip one past PD_MAX_CLIPS is
        // refused at its own line.
        if (title.clips.size() >= static_cast<size_t>(PD_MAX_CLIPS))
          Refuse(reader.Node(), context + " has more than " + std::to_string(PD_MAX_CLIPS) + " clips");
        title.clips.push_back(ReadClip(reader, "clip " + std::to_string(title.clips.size() + 1) + " of " + context));
      } else {
        reader.SkipElement();
      }
    }
  }
  if (!encoding) Refuse(line, context + " has no Encoding");
  return title;
}

std::u16string ReadMenu(NodeReader& reader, std::string& programFolder) {
  std::string hexNames;
  Attribute(reader.Node(), "hex", hexNames);
  const long line = reader.Line();
  programFolder.clear();
  if (Attribute(reader.Node(), "programFolder", programFolder)) {
    while (programFolder.size() > 1 && programFolder.back() == '/') programFolder.pop_back();
    if (programFolder.size() < 2 || programFolder.front() != '/')
      Refuse(line, "programFolder=" + Quoted(programFolder) + " of the menu is not a folder");
  }
  // The menu's character data: every text directly inside <Menu>, elements in it passed over.
  std::string text;
  // Each UTF-16 unit takes at most 4 bytes, whether as hex or as UTF-8 (a 4-byte UTF-8 character
  // stands for two units). Text longer than four bytes per unit plus four therefore cannot fit,
  // and collecting stops early without refusing any text that would fit.
  const size_t limit = static_cast<size_t>(PD_MAX_MENU_UNITS) * 4 + 4;
  if (!reader.IsEmpty()) {
    const int depth = reader.Depth();
    while (reader.Read() && !reader.IsEndOf(depth)) {
      switch (reader.Type()) {
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
          // Only text directly inside Menu counts. Other nodes go to SkipElement, which passes
          // over an element's content and leaves comments and other node types alone.
          if (reader.Depth() == depth + 1 && reader.Value()) text += reader.Value();
          if (text.size() > limit)
            Refuse(line, "the text of the menu is longer than " + std::to_string(PD_MAX_MENU_UNITS) + " characters");
          break;
        default:
          reader.SkipElement();
          break;
      }
    }
  }
  std::u16string menu;
  // The field size passed in includes a terminator, so the menu may hold exactly PD_MAX_MENU_UNITS
  // units.
  ReadText(line, "the menu", text, HexListed(hexNames, "text"), static_cast<size_t>(PD_MAX_MENU_UNITS) + 1, "the text",
           menu);
  return menu;
}

// Reads the root's content up to its end.
void ReadContent(NodeReader& reader, Project& read, std::string& menuFolder) {
  bool burner = false, menu = false;
  // An empty root can hold no Burner, so it is refused at once with that message.
  if (reader.IsEmpty()) Refuse(reader.Node(), "the project has no Burner");
  const long line = reader.Line();
  while (reader.Read() && !reader.IsEndOf(0)) {
    if (reader.IsElement("Title")) {
      if (read.titles.size() >= static_cast<size_t>(PD_MAX_TITLES))
        Refuse(reader.Node(), "the project has more than " + std::to_string(PD_MAX_TITLES) + " titles (a DVD holds at most " +
                                  std::to_string(PD_MAX_TITLES) + ")");
      read.titles.push_back(ReadTitle(reader, static_cast<int>(read.titles.size()) + 1));
    } else if (reader.IsElement("Burner")) {
      if (burner) Refuse(reader.Node(), "the project has more than one Burner");
      burner = true;
      ReadElement(reader.Node(), "the burner settings", reinterpret_cast<uint8_t*>(&read.burner), kBurnerFields,
                  Count(kBurnerFields));
      reader.SkipElement();
    } else if (reader.IsElement("Menu")) {
      if (menu) Refuse(reader.Node(), "the project has more than one Menu");
      menu = true;
      // `menuFolder` receives the program folder saved in the file, or an empty string when there
      // is none.
      read.menuXml = ReadMenu(reader, menuFolder);
    } else {
      reader.SkipElement();
    }
  }
  if (!burner) Refuse(line, "the project has no Burner");
  if (!menu) Refuse(line, "the project has no Menu");
}

}  // namespace

// Copies the units before the first zero. It returns false when no zero lies within `units`, and a
// field whose first unit is zero gives empty text.
bool FieldText(const char16_t* field, size_t units, std::u16string& text) {
  for (size_t i = 0; i < units; ++i) {
    if (field[i] == 0) {
      text.assign(field, i);
      return true;
    }
  }
  return false;
}

namespace {

// The texts of a clip record, by their place in it, in the record's order.
struct TextField {
  const char* name;
  size_t offset;
  size_t units;
};

// Texts in increasing offset order, as ForNumberRuns needs. Unit counts are literals; the
// static_assert below checks them against the members' byte sizes, for example 1024 bytes for 512
// units.
constexpr TextField kClipTexts[StoredClip::kTextCount] = {
    {"file", offsetof(PDClipRecord, fileName), 512},
    {"transition", offsetof(PDClipRecord, transitionId), 64},
    {"watermark picture", kWaterMarkBase + offsetof(PDWaterMark, imageFile), 1024},
    {"watermark text", kWaterMarkBase + offsetof(PDWaterMark, text), 1024},
    {"watermark font", kWaterMarkBase + offsetof(PDWaterMark, fontName), 128},
    {"subtitle font", kSubtitleBase + offsetof(PDSubtitle, fontName), 128},
};

constexpr size_t TextBytes() {
  size_t bytes = 0;
  for (const TextField& field : kClipTexts) bytes += field.units * sizeof(char16_t);
  return bytes;
}
// What remains of the record after its texts is exactly what StoredClip keeps as number bytes.
static_assert(sizeof(PDClipRecord) - TextBytes() == StoredClip::kNumberBytes);
static_assert(sizeof(PDClipRecord::fileName) == 1024 && sizeof(PDClipRecord::transitionId) == 128 &&
              sizeof(PDWaterMark::imageFile) == 2048 && sizeof(PDWaterMark::text) == 2048 &&
              sizeof(PDWaterMark::fontName) == 256 && sizeof(PDSubtitle::fontName) == 256);

// Calls `bytes(recordOffset, length)` for each run of the record's bytes between its texts.
template <typename Run>
void ForNumberRuns(Run bytes) {
  size_t at = 0;
  for (const TextField& field : kClipTexts) {
    bytes(at, field.offset - at);
    at = field.offset + field.units * sizeof(char16_t);
  }
  bytes(at, sizeof(PDClipRecord) - at);
}

}  // namespace

// Texts are copied only up to their terminators, so bytes after a terminator are not kept; the
// number runs are packed back to back into m_numbers. On failure `stored` is left unchanged, and
// `*field` names the text when `field` is not null.
bool StoredClip::FromRecord(const PDClipRecord& record, StoredClip& stored, const char** field) {
  StoredClip clip;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < kTextCount; ++i) {
    const TextField& text = kClipTexts[i];
    if (!FieldText(reinterpret_cast<const char16_t*>(bytes + text.offset), text.units, clip.m_texts[i])) {
      if (field) *field = text.name;
      return false;
    }
  }
  size_t kept = 0;
  ForNumberRuns([&](size_t offset, size_t length) {
    std::memcpy(clip.m_numbers.data() + kept, bytes + offset, length);
    kept += length;
  });
  stored = std::move(clip);
  return true;
}

// The record is initialised first, then the number runs are put back at their offsets, and each
// text is copied without its terminator onto the prepared record.
void StoredClip::ToRecord(PDClipRecord& record) const {
  InitClipRecord(record);
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  size_t kept = 0;
  ForNumberRuns([&](size_t offset, size_t length) {
    std::memcpy(bytes + offset, m_numbers.data() + kept, length);
    kept += length;
  });
  for (size_t i = 0; i < kTextCount; ++i)
    std::memcpy(bytes + kClipTexts[i].offset, m_texts[i].data(), m_texts[i].size() * sizeof(char16_t));
}

// Burners are compared byte by byte; encode blocks and clips are compared with their own ==
// operators.
bool SameProject(const Project& a, const Project& b) {
  if (a.titles.size() != b.titles.size() || a.menuXml != b.menuXml ||
      std::memcmp(&a.burner, &b.burner, sizeof a.burner) != 0)
    return false;
  for (size_t t = 0; t < a.titles.size(); ++t) {
    const Title& x = a.titles[t];
    const Title& y = b.titles[t];
    if (x.encodeBlock != y.encodeBlock || x.clips.size() != y.clips.size()) return false;
    if (x.clips != y.clips) return false;
  }
  return true;
}

// Parses the menu as XML and rewrites every attribute value that equals `from` or starts with
// `from` plus '/'. With from "/opt/a" and to "/usr/b", "/opt/a/pics/x.png" becomes
// "/usr/b/pics/x.png" and "/opt/ab/x" stays as it is. Text content is not changed. The menu comes
// back unchanged when it cannot be parsed, has a document type, needs no change or cannot be
// written.
std::u16string MoveMenuPaths(const std::u16string& menu, std::string_view from, std::string_view to) {
  if (menu.empty() || from.empty() || from == to || !XmlCanCarry(menu)) return menu;
  InitLibxml();
  const QuietLibxml quiet;
  const std::string text = platform::Utf16ToUtf8(menu);
  if (text.size() > static_cast<size_t>(INT32_MAX)) return menu;
  // The menu's own XML, read as its engine reads it: no network, no document type used.
  DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc.get())) return menu;

  const auto moved = [&](const std::string& value, std::string& result) {
    if (value.compare(0, from.size(), from) != 0) return false;
    // Refuses values such as "/opt/ab" when `from` is "/opt/a", so only whole path segments are
    // moved.
    if (value.size() > from.size() && value[from.size()] != '/') return false;
    result = std::string(to) + value.substr(from.size());
    return true;
  };
  size_t changes = 0;
  // Every element, depth first, without recursion.
  for (xmlNode* node = xmlDocGetRootElement(doc.get()); node;) {
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(doc.get(), attribute->children, 1);
        std::string result;
        if (value && moved(reinterpret_cast<const char*>(value), result)) {
          // Frees the value before throwing, so an allocation failure doesn't leak it.
          if (!xmlSetNsProp(node, attribute->ns, attribute->name, X(result.c_str()))) {
            xmlFree(value);
            throw std::bad_alloc();
          }
          ++changes;
        }
        xmlFree(value);
      }
    }
    if (node->type == XML_ELEMENT_NODE && node->children) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent && node->parent->type != XML_DOCUMENT_NODE ? node->parent : nullptr;
    if (node) node = node->next;
  }
  // A menu with no path to move comes back exactly as it was, without a round trip through the
  // writer.
  if (changes == 0) return menu;

  std::string bytes;
  // No XML declaration is added in front of the menu's text.
  if (!SaveDocument(doc.get(), XML_SAVE_NO_DECL, bytes)) return menu;
  // The writer ends the document with a line break; the text keeps the end it had.
  if (!bytes.empty() && bytes.back() == '\n' && menu.back() != u'\n') bytes.pop_back();
  return platform::Utf8ToUtf16(bytes);
}

// Writes the root with its format, then each title with Encoding and its clips (each with Crop,
// Transition, Watermark and Subtitle), then Burner and Menu, indented by XML_SAVE_FORMAT. It
// throws bad_alloc when an allocation fails, logic_error for an unterminated text, and
// runtime_error when the writer fails.
std::string WriteProject(const Project& project, std::string_view programFolder) {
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
    // A single record is reused for every clip; ToRecord initialises it again each time.
    PDClipRecord clip;
    for (const StoredClip& stored : title.clips) {
      stored.ToRecord(clip);
      const uint8_t* record = reinterpret_cast<const uint8_t*>(&clip);
      xmlNode* clipNode = AddElement(titleNode, "Clip", record, kClipFields, Count(kClipFields));
      AddElement(clipNode, "Crop", record, kCropFields, Count(kCropFields));
      xmlNode* transition = AddElement(clipNode, "Transition", record, kTransitionFields, Count(kTransitionFields));
      if (const std::optional<double>& length = stored.TransitionLength())
        xmlNewProp(transition, X("length"), X(DoubleText(*length).c_str()));
      AddElement(clipNode, "Watermark", record, kWaterMarkFields, Count(kWaterMarkFields));
      AddElement(clipNode, "Subtitle", record, kSubtitleFields, Count(kSubtitleFields));
    }
  }
  AddElement(root, "Burner", reinterpret_cast<const uint8_t*>(&project.burner), kBurnerFields, Count(kBurnerFields));

  xmlNode* menu = xmlNewChild(root, nullptr, X("Menu"), nullptr);
  if (!menu) throw std::bad_alloc();
  // The template pictures lie in the program folder: the folder is kept beside the menu, so a
  // program folder that moved (or another computer's) finds them in its own place.
  if (!programFolder.empty()) xmlNewProp(menu, X("programFolder"), X(std::string(programFolder).c_str()));
  if (XmlCanCarry(project.menuXml)) {
    // A text node's content is escaped when the document is written.
    xmlNodeAddContent(menu, X(platform::Utf16ToUtf8(project.menuXml).c_str()));
  } else {
    // The hex form is named "text", the name ReadMenu looks up in the hex list.
    xmlNodeAddContent(menu, X(HexUnits(project.menuXml).c_str()));
    xmlNewProp(menu, X("hex"), X("text"));
  }

  std::string bytes;
  if (!SaveDocument(doc.get(), XML_SAVE_FORMAT, bytes)) throw std::runtime_error("the XML writer failed");
  return bytes;
}

// `project` is replaced only after the whole file has been read and checked. An empty or oversized
// file, a file that is not XML, or damage anywhere sets only `outcome.what`. A newer format
// returns kind Newer together with its number.
ReadOutcome ReadProject(std::string_view bytes, Project& project, std::string_view programFolder) {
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
  const QuietLibxml quiet;
  try {
    NodeReader reader(bytes);
    // Up to the root element: a document type is refused before anything it declares is used.
    for (;;) {
      if (!reader.Read()) throw NotXml{"line 1, column 1: the file has no element"};
      if (reader.Type() == XML_READER_TYPE_DOCUMENT_TYPE) Refuse(reader.Node(), "a project carries no document type");
      if (reader.Type() == XML_READER_TYPE_ELEMENT) break;
    }
    if (!reader.IsElement("BrantwellProject")) Refuse(reader.Node(), "the root element is not <BrantwellProject>");
    std::string format;
    if (!Attribute(reader.Node(), "format", format)) Refuse(reader.Node(), "the project has no format");
    long long number = 0;
    // Read as long long, so a large number is reported as a newer format rather than refused. Only
    // a value beyond long long fails to parse.
    if (!ParseInteger(format, number)) Refuse(reader.Node(), "format=" + Quoted(format) + " is not a number");
    // Checked before the content, so a file whose format is kProjectFormat + 1 returns Newer
    // without reading any further.
    if (number > kProjectFormat) {
      outcome.kind = ReadOutcome::Kind::Newer;
      outcome.format = number;
      return outcome;
    }
    if (number < 1) Refuse(reader.Node(), "format " + format + " is not a project format");

    Project read;
    std::string menuFolder;
    ReadContent(reader, read, menuFolder);
    // The rest of the file must be well-formed too.
    while (reader.Read()) {
    }
    // Paths are moved only when both folders are known and they differ.
    if (!menuFolder.empty() && !programFolder.empty() && menuFolder != programFolder)
      read.menuXml = MoveMenuPaths(read.menuXml, menuFolder, programFolder);
    project = std::move(read);
    outcome.kind = ReadOutcome::Kind::Read;
  } catch (const NotXml& error) {
    outcome.what = error.what;
  } catch (const Damage& damage) {
    // A line of 0 means no node is at fault, and the message then carries no line prefix.
    outcome.what = damage.line > 0 ? "line " + std::to_string(damage.line) + ": " + damage.what : damage.what;
  }
  return outcome;
}

}  // namespace engines::project
