/*
 * Small readers over XML DOM nodes for the skin loader. Element and attribute names match without
 * regard to case, and non-element nodes read as empty. Numbers, booleans and colours fall back to
 * a given default when blank. A colour that will not parse raises ESkinFormatError naming the
 * element.
 */
#include "program/skin/SkinXml.h"

#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"

namespace skin {

AnsiString NodeName(const IXMLNodePtr& node) { return node ? WideToUTF8(node->GetNodeName()) : AnsiString(); }

bool IsElement(const IXMLNodePtr& node) { return node && node->GetNodeType() == ELEMENT_NODE; }

bool NameIs(const IXMLNodePtr& node, std::string_view name) { return SameText(NodeName(node), name); }

// Returns the first attribute whose name matches without regard to case. present tells an empty
// value apart from a missing attribute.
AnsiString Attr(const IXMLNodePtr& node, std::string_view name, bool* present) {
  if (present) *present = false;
  if (!IsElement(node)) return {};
  IXMLNamedNodeMapPtr attributes = node->GetAttributes();
  if (!attributes) return {};
  const int count = attributes->GetCount();
  for (int i = 0; i < count; ++i) {
    IXMLNodePtr attribute = attributes->GetItem(i);
    if (attribute && NameIs(attribute, name)) {
      if (present) *present = true;
      return WideToUTF8(attribute->GetNodeValue());
    }
  }
  return {};
}

bool HasAttr(const IXMLNodePtr& node, std::string_view name) {
  bool present = false;
  Attr(node, name, &present);
  return present;
}

int ClampSkinValue(int64_t value) {
  return static_cast<int>(value < kSkinValueMin ? kSkinValueMin : value > kSkinValueMax ? kSkinValueMax : value);
}

// The fallback is returned as given; only a parsed number is clamped by ClampSkinValue.
int AttrInt(const IXMLNodePtr& node, std::string_view name, int fallback) {
  Integer value = 0;
  if (!TryStrToInt(Trim(Attr(node, name)), value)) return fallback;
  return ClampSkinValue(value);
}

// Ids are not clamped; text that is not a number gives the fallback.
int AttrId(const IXMLNodePtr& node, std::string_view name, int fallback) {
  return StrToIntDef(Trim(Attr(node, name)), fallback);
}

// Accepts True or False in any case, or a number where any nonzero value is true ("2" is true).
// Anything else, "yes" included, gives the fallback.
bool TextToBool(const AnsiString& raw, bool fallback) {
  const AnsiString text = Trim(raw);
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  Integer value = 0;
  if (TryStrToInt(text, value)) return value != 0;
  return fallback;
}

bool AttrBool(const IXMLNodePtr& node, std::string_view name, bool fallback) {
  return TextToBool(Attr(node, name), fallback);
}

TColor TextToColor(const AnsiString& raw, const IXMLNodePtr& element, TColor fallback) {
  const AnsiString text = Trim(raw);
  if (text.empty()) return fallback;
  try {
    return StringToColor(text);
  } catch (const EConvertError&) {
    throw ESkinFormatError(Format("element <%s>: '%s' is not a colour", {NodeName(element), text}));
  }
}

TColor AttrColor(const IXMLNodePtr& node, std::string_view name, TColor fallback) {
  const AnsiString text = Trim(Attr(node, name));
  if (text.empty()) return fallback;
  try {
    return StringToColor(text);
  } catch (const EConvertError&) {
    throw ESkinFormatError(
        Format("element <%s> attribute \"%s\": '%s' is not a colour", {NodeName(node), AnsiString(name), text}));
  }
}

// Returns only the first matching element child; deeper descendants are not searched.
IXMLNodePtr Child(const IXMLNodePtr& node, std::string_view name) {
  if (!node) return {};
  for (IXMLNodePtr child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (IsElement(child) && NameIs(child, name)) return child;
  return {};
}

// Visits the element children in document order; text and comment nodes are skipped.
void ForEachElement(const IXMLNodePtr& node, const std::function<void(const IXMLNodePtr&)>& visit) {
  if (!node) return;
  for (IXMLNodePtr child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (IsElement(child)) visit(child);
}

AnsiString Text(const IXMLNodePtr& node) { return node ? WideToUTF8(node->GetText()) : AnsiString(); }

}  // namespace skin
