/*
 * Builds, loads and saves an XML document tree, and turns the parser's numeric error codes into
 * exceptions with readable messages. TXMLDocument is the root node and its own owner document. It
 * keeps the nodes it owns in an intrusive doubly linked list, maintained through RegisterOwned and
 * UnregisterOwned, so that the destructor can detach any that outlive it. Loading clears the
 * children and reads through a TXMLTextStream; when an EXMLException is raised, its position and
 * reason go into FParseError and the load returns false instead of throwing. The declaration lives
 * as an "xml" processing instruction at child 0 and is rebuilt whole whenever one of its values
 * changes.
 */
#include "program/core/FSxmldomDocument.h"

#include "program/core/FSxmldomTextStream.h"
#include "program/core/WideFileUtils.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"

namespace {

// One entry of the message table: a code and a pattern whose %s places RaiseXMLError fills, in
// order.
struct ErrorRow {
  int code;
  const char* message;
};
// The rows the library raises; the other codes of the table belong to checks it does not make.
constexpr ErrorRow kErrorRows[] = {
    {0, "%s"},
    {4, "Missing equals sign between attribute and attribute value."},
    {7, "A string literal was expected, but no opening quote character was found."},
    {9, "A name started with an invalid character."},
    {10, "A name contained an invalid character."},
    {11, "The character \"<\" cannot be used in an attribute value."},
    {15, "The character \">\" was expected."},
    {18, "A semi colon character was expected."},
    {19, "An invalid character was found inside an entity reference."},
    {23, "Internal error: %s"},
    {24, "Whitespace is not allowed at this location."},
    {34, "Invalid character for decimal digit."},
    {35, "Invalid character for hexadecimal digit."},
    {36, "Invalid Unicode character value for this platform."},
    {50, "The literal string \"]]>\" is not allowed in element content."},
    {67, "End tag %s does not match the start tag %s."},
    {89, "This operation can not be performed with a Node of type %s."},
    {91, "Reference to undefined entity %s."},
    {100, "Elements are nested more than %s levels deep."},
};

}  // namespace

// Linear search of the table. A code missing from it gets a generic text, so 42 gives "XML error
// 42.".
AnsiString XMLErrorMessage(int errorCode) {
  for (const ErrorRow& row : kErrorRows)
    if (row.code == errorCode) return row.message;
  return "XML error " + std::to_string(errorCode) + ".";
}

// Each %s of the pattern takes the next argument in turn. A %s with no argument left is dropped,
// and surplus arguments are ignored. errorCode chooses the message and travels in the exception
// beside domCode.
void RaiseXMLError(int errorCode, int domCode, const std::vector<WideString>& args) {
  // A name taken from the input is shown, but never at a length that floods the message.
  constexpr size_t kShownUnits = 64;
  const AnsiString pattern = XMLErrorMessage(errorCode);
  AnsiString message;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next < args.size()) {
        const WideString& arg = args[next++];
        // Worked example: an argument of 70 UTF-16 units keeps its first 64 units plus "...". If
        // unit 64 is a high surrogate, the cut moves back to 63, so no half pair reaches the UTF-8
        // conversion.
        if (arg.size() <= kShownUnits) {
          message += platform::Utf16ToUtf8(arg);
        } else {
          size_t cut = kShownUnits;
          if (arg[cut - 1] >= 0xD800 && arg[cut - 1] <= 0xDBFF) --cut;  // not between a surrogate pair
          message += platform::Utf16ToUtf8(arg.substr(0, cut)) + "...";
        }
      }
      // Steps over the 's' so it is not copied as a literal character.
      ++i;
    } else {
      message.push_back(pattern[i]);
    }
  }
  throw EXMLException(message, domCode, errorCode);
}

// --- TXMLDocument -----------------------------------------------------------------------------

TXMLDocument::TXMLDocument() : TXMLNode(nullptr, DOCUMENT_NODE, u"#document"), FParseError(new TXMLParseError) {
  // A document node is its own owner document; the destructor sets this back to null.
  FOwnerDocument = this;
}

TXMLDocument::~TXMLDocument() {
  // Nodes still held elsewhere survive without owner document.
  for (TXMLNode* node = m_firstOwned; node != nullptr;) {
    // The next link is read first, so the walk does not depend on the node's links once it has
    // been detached.
    TXMLNode* next = node->m_nextOwned;
    node->DetachFromDocument();
    node = next;
  }
  m_firstOwned = nullptr;
  FOwnerDocument = nullptr;
}

// Pushes the node at the head of the owned list in constant time. A node registered twice corrupts
// the links, so each node may be registered only once.
void TXMLDocument::RegisterOwned(TXMLNode* node) {
  node->m_nextOwned = m_firstOwned;
  node->m_prevOwned = nullptr;
  if (m_firstOwned) m_firstOwned->m_prevOwned = node;
  m_firstOwned = node;
}

// Unlinks in constant time. For a node that was never registered, both links are null and it is
// not the head, so the list is untouched. Clearing the links makes a second call do nothing.
void TXMLDocument::UnregisterOwned(TXMLNode* node) {
  if (node->m_prevOwned) node->m_prevOwned->m_nextOwned = node->m_nextOwned;
  else if (m_firstOwned == node) m_firstOwned = node->m_nextOwned;
  if (node->m_nextOwned) node->m_nextOwned->m_prevOwned = node->m_prevOwned;
  node->m_prevOwned = node->m_nextOwned = nullptr;
}

// Returns the first child, in order, that is an element, skipping the declaration, comments and
// other nodes; returns null when there is none.
TXMLNode* TXMLDocument::FirstElementChild() {
  for (int i = 0; i < ChildCount(); ++i)
    if (ChildAt(i)->GetNodeType() == ELEMENT_NODE) return ChildAt(i);
  return nullptr;
}

// Never returns null: with no element child it appends an element with an empty name and returns
// it. Reading the root of an empty document therefore changes the document.
IXMLElementPtr TXMLDocument::GetDocumentElement() {
  if (TXMLNode* element = FirstElementChild()) return IXMLElementPtr(dynamic_cast<TXMLElement*>(element));
  auto* element = new TXMLElement(this, {});
  AppendChildNode(element);
  return IXMLElementPtr(element);
}

// Puts the element in the old root's place, or appends it when there is no root. An element for
// which XMLNodeOf gives null is ignored, and so is setting the current root again.
void TXMLDocument::SetDocumentElement(const IXMLElementPtr& element) {
  TXMLNode* node = XMLNodeOf(IXMLNodePtr(element.get()));
  if (node == nullptr) return;
  if (TXMLNode* old = FirstElementChild()) {
    if (old == node) return;
    // Holds a reference to the old root across the insert and the delete, so it is not freed while
    // still in use here.
    IntfPtr<TXMLNode> hold(old);
    // The insert goes first, at the old root's index, which pushes the old root one place on; its
    // index is then looked up again for the delete.
    Children().InsertNode(Children().IndexOfNode(old), node);
    Children().DeleteAt(Children().IndexOfNode(old));
  } else {
    Children().InsertNode(ChildCount(), node);
  }
}

// Registers the node class for tagName, then returns the existing root; only when there is none
// does it append a new element with that name.
IXMLNodePtr TXMLDocument::GetDocBinding(const WideString& tagName, TXMLNodeClass nodeClass) {
  RegisterChildNode(tagName, nodeClass);
  if (TXMLNode* element = FirstElementChild()) return element;
  AppendChildNode(new TXMLElement(this, tagName));
  RegisterChildNode(tagName, nodeClass);  // marks the list for wrapping the new element
  return FirstElementChild();
}

// Delegates to the root, so, like GetElementsByTagName, it creates an empty root when there is
// none.
WideString TXMLDocument::GetText() { return GetDocumentElement()->GetText(); }

IXMLNodeListPtr TXMLDocument::GetElementsByTagName(const WideString& name) {
  return GetDocumentElement()->GetElementsByTagName(name);
}

IXMLAttrPtr TXMLDocument::CreateAttribute(const WideString& name) { return new TXMLAttr(this, name); }
IntfPtr<IXMLCDATASection> TXMLDocument::CreateCDATASection(const WideString& data) {
  return new TXMLCDATASection(this, data);
}
IntfPtr<IXMLComment> TXMLDocument::CreateComment(const WideString& data) { return new TXMLComment(this, data); }
// Besides creating the node, remembers it in FDocType; it is not inserted among the children.
IntfPtr<IXMLDocumentType> TXMLDocument::CreateDocumentType(const WideString& data) {
  FDocType = new TXMLDocumentType(this, data);
  return FDocType;
}
IntfPtr<IXMLDocumentFragment> TXMLDocument::CreateDocumentFragment() { return new TXMLDocumentFragment(this); }
IXMLElementPtr TXMLDocument::CreateElement(const WideString& tagName) { return new TXMLElement(this, tagName); }
IXMLNodePtr TXMLDocument::CreateEntityReference(const WideString&) {
  throw ENotSupportedException("Entity references are not supported");
}
IntfPtr<IXMLProcessingInstruction> TXMLDocument::CreateProcessingInstruction(const WideString& target,
                                                                             const WideString& data) {
  return new TXMLProcessingInstruction(this, target, data);
}
IntfPtr<IXMLText> TXMLDocument::CreateTextNode(const WideString& data) { return new TXMLText(this, data); }

// --- declaration ------------------------------------------------------------------------------

TXMLProcessingInstruction* TXMLDocument::Declaration() {
  // A declaration counts only as the first child, and only as a processing instruction named
  // "xml".
  if (ChildCount() == 0 || ChildAt(0)->GetNodeType() != PROCESSING_INSTRUCTION_NODE || ChildAt(0)->Name() != u"xml")
    return nullptr;
  return dynamic_cast<TXMLProcessingInstruction*>(ChildAt(0));
}

// Uses the first occurrence of name anywhere in the data and returns what lies between the next
// quote and the following quote, of either kind. For version="1.0" encoding='UTF-8', "encoding"
// gives UTF-8. An unclosed quote gives the rest of the data.
WideString TXMLDocument::DeclarationValue(const WideString& name) {
  TXMLProcessingInstruction* declaration = Declaration();
  if (declaration == nullptr) return {};
  const WideString& data = declaration->Value();
  const size_t at = data.find(name);
  if (at == WideString::npos) return {};
  const size_t open = data.find_first_of(u"\"'", at + name.size());
  if (open == WideString::npos) return {};
  const size_t close = data.find_first_of(u"\"'", open + 1);
  if (close == WideString::npos) return data.substr(open + 1);
  return data.substr(open + 1, close - open - 1);
}

// which indexes version, encoding and standalone, 0 to 2. The text is rebuilt from the three
// current values with one replaced; empty values are left out and a missing version becomes 1.0.
// For example, setting encoding on a document with no declaration gives version="1.0"
// encoding="UTF-8".
void TXMLDocument::SetDeclarationValue(int which, const WideString& value) {
  TXMLProcessingInstruction* declaration = Declaration();
  WideString values[3] = {GetVersion(), GetEncoding(), GetStandalone()};
  if (values[0].empty()) values[0] = u"1.0";
  values[which] = value;
  static const char16_t* const names[3] = {u"version", u"encoding", u"standalone"};
  WideString data;
  for (int i = 0; i < 3; ++i) {
    if (values[i].empty()) continue;
    if (!data.empty()) data.push_back(u' ');
    data += WideString(names[i]) + u"=\"" + values[i] + u"\"";
  }
  // Built before the old declaration is deleted, and held by node through the insert.
  IntfPtr<TXMLNode> node(new TXMLProcessingInstruction(this, u"xml", data));
  if (declaration != nullptr) {
    Children().DeleteAt(0);
  }
  Children().InsertNode(0, node.get());
}

// --- loading ----------------------------------------------------------------------------------

void TXMLDocument::RecordParseError(const EXMLException& error, const TXMLTextStream& stream) {
  TXMLParseError& record = *FParseError;
  record.FErrorCode = error.ErrorCode;
  record.FFilePos = static_cast<int>(stream.Position());
  // The stream counts lines from zero; the record stores them one-based.
  record.FLine = stream.Line() + 1;
  record.FLinePos = stream.Column();
  // The message as raised, its placeholders filled: "Reference to undefined entity bogus."
  record.FReason = error.Message();
  // Falls back from the current line to the last token, then to the last character, so the source
  // text is empty only when the stream offers none of them.
  record.FSrcText = stream.CurrentLine();
  if (record.FSrcText.empty()) record.FSrcText = stream.LastToken();
  if (record.FSrcText.empty() && stream.HasLastChar()) record.FSrcText = WideString(1, stream.LastChar());
  record.FURL = FURL;
}

// Clears the tree before reading, so a failed load does not keep the old content. A parse error
// returns false with FParseError filled; any other exception propagates. FURL, set by Load, is
// cleared on every exit, so a later LoadXML does not report the old file name.
bool TXMLDocument::LoadFromStream(TStream& stream, int codePage) {
  bool result = true;
  Children().Clear();
  try {
    TXMLTextStream text(stream, codePage, TXMLTextStream::ReadMode);
    try {
      ReadXMLContent(*this, this, text);
    } catch (const EXMLException& error) {
      RecordParseError(error, text);
      result = false;
    }
  } catch (...) {
    FURL.clear();
    throw;
  }
  FURL.clear();
  return result;
}

// Reads the whole file as bytes first and parses it as UTF-8, code page 65001. A refused file
// raises EFOpenError with the refusal's text rather than returning false.
bool TXMLDocument::Load(const WideString& fileName) {
  const std::string name = platform::Utf16ToUtf8(fileName);
  // Only a regular file of a sensible size: a FIFO or a device named as a skin or a form
  // must not hold the program, nor fill its memory.
  RawByteString bytes;
  platform::FileRefusal refusal;
  if (!platform::ReadRegularFile(name, kMaxXMLFileBytes, bytes, refusal))
    throw EFOpenError("Cannot open file \"" + name + "\": " + refusal.text);
  // Set only once the read has succeeded, so that a parse error record names the file.
  FURL = name;
  TStringStream stream(std::move(bytes));
  return LoadFromStream(stream, 65001);
}

bool TXMLDocument::LoadXML(const WideString& xml) {
  TMemoryStream memory;
  // The UTF-16 little-endian byte order mark, followed by the raw code units, matching code page
  // 1200; an empty string leaves only the mark.
  memory.WriteBuffer("\xFF\xFE", 2);
  if (!xml.empty()) memory.WriteBuffer(xml.data(), static_cast<int32_t>(xml.size() * sizeof(char16_t)));
  memory.SetPosition(0);
  return LoadFromStream(memory, 1200);
}

void TXMLDocument::SaveToFile(const WideString& fileName, TXMLOutputFormat format, int codePage) {
  TFileStream file(platform::Utf16ToUtf8(fileName), fmCreate);
  SaveToStream(file, format, codePage);
}

// --- free operations --------------------------------------------------------------------------

IXMLDocumentPtr NewXMLDocument() { return new TXMLDocument; }

// Returns null only when the file does not exist. A failed parse still returns the document, with
// the error in its parse record, and a refused open throws.
IXMLDocumentPtr LoadXMLFile(const WideString& fileName) {
  // Through the kernel, which finds the file as Load will open it: in another case, or
  // named with "\" delimiters.
  if (!WideFileExists(fileName)) return nullptr;
  IXMLDocumentPtr document = NewXMLDocument();
  document->Load(fileName);
  return document;
}

// Parses the bytes as UTF-8 and returns the document whatever the result; callers check its parse
// error.
IXMLDocumentPtr LoadXMLString(const RawByteString& text) {
  IXMLDocumentPtr document = NewXMLDocument();
  TStringStream stream(text);
  document->LoadFromStream(stream, 65001);
  return document;
}
