/*
 * Tests the XML parser. It checks the error code each malformed input gives, how references and
 * text decode, and the loose shapes that still parse. It also covers the nesting limit, declared
 * encodings that switch decoding partway through the input, and the position and reason kept in
 * the parse error record. The last test checks that TXMLTextStream allows one level of pushback.
 */
#include <gtest/gtest.h>

#include "XMLTestHelpers.h"
#include "vcl/Classes.h"

namespace {

TEST(XMLParser, ErrorsWithCodes) {
  struct Case { const char* xml; int code; };
  const Case cases[] = {
      {"<a b c='1'>", 4},         {"<a b=1/>", 7},           {"<a><1/></a>", 9},
      {"<a,/>", 10},              {"<a b='<'/>", 11},        {"<a/ >", 24},
      {"<a/x>", 15},              {"<a>&amp</a>", 18},       {"<a>&#z;</a>", 19},
      {"<a>&#12a;</a>", 34},      {"<a>&#xZ;</a>", 35},      {"<a>&#xD800;</a>", 36},
      {"<a>&#1114112;</a>", 36},  {"<a>&#99999999999999999999;</a>", 36},
      {"<a>& b</a>", 24},         {"<a></a >", 67},          {"</a>", 67},
      {"<a>&AMP;</a>", 91},       {"<a><!-x--></a>", 0},     {"<?xml?>", 10},
  };
  // ok starts true, so each case must see Parse clear it.
  for (const Case& c : cases) {
    bool ok = true;
    IXMLDocumentPtr document = Parse(c.xml, &ok);
    EXPECT_FALSE(ok) << c.xml;
    EXPECT_EQ(document->GetParseError()->GetErrorCode(), c.code) << c.xml;
  }
}

TEST(XMLParser, ReferencesAndText) {
  struct Case { const char* xml; const char16_t* value; };
  const Case cases[] = {
      {"<a>&eacute;&Eacute;&#233;&#xE9;</a>", u"\u00e9\u00c9\u00e9\u00e9"},
      {"<a>&#x1F600;&#128512;</a>", u"\U0001F600\U0001F600"},
      {"<a>   lead</a>", u"lead"},
      {"<a>&#32;x</a>", u" x"},
      {"<a>a-b<!--a-b--></a>", u"a-b"},
      {"<a><![CDATA[a]]b]]></a>", u"a]]b"},
      {"<a>x\r\ny</a>", u"x\ny"},
  };
  for (const Case& c : cases) {
    // ok starts false here, so a clean parse has to set it.
    bool ok = false;
    IXMLDocumentPtr document = Parse(c.xml, &ok);
    EXPECT_TRUE(ok) << c.xml;
    EXPECT_EQ(document->GetDocumentElement()->GetNodeValue(), c.value) << c.xml;
  }
  // The comment keeps its own text as a child node, even though it is left out of the element's
  // value.
  IXMLDocumentPtr comment = Parse("<a><!--a-b--></a>");
  EXPECT_EQ(comment->GetDocumentElement()->GetFirstChild()->GetNodeValue(), u"a-b");
}

TEST(XMLParser, LenientShapes) {
  bool ok = false;
  EXPECT_TRUE((Parse("", &ok), ok));
  IXMLDocumentPtr blank = Parse(" \r\n\t", &ok);
  EXPECT_TRUE(ok);
  // Input made only of blanks parses cleanly and creates no node.
  EXPECT_EQ(blank->GetChildNodes()->GetCount(), 0);

  // Tags still open at the end of input are closed without an error.
  IXMLDocumentPtr unclosed = Parse("<a><b>", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(unclosed->SelectSingleNode(u"/a/b")->GetNodeName(), u"b");

  IXMLDocumentPtr spaced = Parse("< a></a>", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(spaced->GetDocumentElement()->GetNodeName(), u"a");

  // Whitespace between elements adds no node: only "a" and "b" are counted.
  IXMLDocumentPtr between = Parse("<r><a/>  \n <b/></r>", &ok);
  EXPECT_EQ(between->GetDocumentElement()->GetChildNodes()->GetCount(), 2);

  // Text after the root becomes a second node whose value is empty.
  IXMLDocumentPtr trailing = Parse("<r/>tail", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(trailing->GetChildNodes()->GetCount(), 2);
  EXPECT_EQ(trailing->GetLastChild()->GetNodeValue(), u"");

  IXMLDocumentPtr trimmed = NewXMLDocument();
  // With whitespace not preserved, "x  " is trimmed to "x", and the element's children are that
  // text, b and c.
  trimmed->SetPreserveWhiteSpace(false);
  EXPECT_TRUE(trimmed->LoadXML(u"<a>x  <b/>&#32;<c/></a>"));
  EXPECT_EQ(trimmed->GetDocumentElement()->GetChildNodes()->GetCount(), 3);
  EXPECT_EQ(trimmed->GetDocumentElement()->GetFirstChild()->GetNodeValue(), u"x");

  // The repeated attribute x is kept twice, so three attributes are counted.
  IXMLDocumentPtr duplicate = Parse("<a x='1' x='2' y=\"it's\"/>", &ok);
  EXPECT_EQ(duplicate->GetDocumentElement()->GetAttributes()->GetCount(), 3);
  EXPECT_EQ(duplicate->GetDocumentElement()->GetAttribute(u"y"), u"it's");

  // A ">" inside the quoted entity value does not end the DOCTYPE, and the node's value is
  // everything after "DOCTYPE ".
  IXMLDocumentPtr doctype = Parse("<!DOCTYPE r [<!ENTITY e \">\">]><r/>", &ok);
  EXPECT_TRUE(ok);
  ASSERT_TRUE(doctype->GetDocType());
  EXPECT_EQ(doctype->GetDocType()->GetNodeValue(), u"r [<!ENTITY e \">\">]");

  IXMLDocumentPtr pi = Parse("<?target data?><?t ?>", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(pi->GetFirstChild()->GetNodeValue(), u"data");
}

TEST(XMLParser, DeepNestingIsAParseError) {
  std::string deep;
  // At this depth the input is refused with error 100 rather than nested further. At 999 levels it
  // parses.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  IXMLDocumentPtr document = LoadXMLString(deep);
  EXPECT_EQ(document->GetParseError()->GetErrorCode(), 100);
  std::string fine;
  for (int i = 0; i < 999; ++i) fine += "<a>";
  EXPECT_EQ(LoadXMLString(fine)->GetParseError()->GetErrorCode(), 0);
}

TEST(XMLParser, DeclaredEncodingSwitchesTheRestOfTheInput) {
  struct Case { std::string bytes; const char16_t* text; };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x80</a>", u"\u00e9\u20ac"},
      {"<?xml version='1.0' encoding='ISO-8859-2'?><a>\xB1</a>", u"\u0105"},
      {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><a>\xC3\xA9</a>", u"\u00e9"},
      {"<?xml version=\"1.0\" encoding=\"shift-jis\"?><a>\x82\xA0</a>", u"\u3042"},
      {"<?xml version=\"1.0\" encoding=\"euc-jp\"?><a>\xA4\xA2</a>", u"\u3042"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", u"\u00e9"},
      {std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), u"\u00e9"},
      {std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), u"\u00e9"},
  };
  // Each case pairs raw bytes with the text that its declaration or byte-order mark must decode
  // to.
  for (const Case& c : cases) {
    IXMLDocumentPtr document = LoadXMLString(c.bytes);
    EXPECT_EQ(document->GetParseError()->GetErrorCode(), 0);
    EXPECT_EQ(document->GetDocumentElement()->GetText(), c.text) << c.bytes;
  }
  // A declaration far into the input switches exactly where it ends.
  const std::string lead = "<!--" + std::string(9000, 'x') + "-->";
  // The declaration follows a 9000-character comment and still switches the decoding of the text
  // after it.
  IXMLDocumentPtr late = LoadXMLString(lead + "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>");
  EXPECT_EQ(late->GetDocumentElement()->GetText(), u"\u00e9");
  // A UTF-16 string that declares utf-8 stays UTF-16.
  IXMLDocumentPtr wide = Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\u00e9</a>");
  EXPECT_EQ(wide->GetDocumentElement()->GetText(), u"\u00e9");
}

TEST(XMLParser, ParseErrorRecord) {
  IXMLDocumentPtr first = LoadXMLString("<r>\n  <item,/>\n</r>");
  IntfPtr<IXMLParseError> error = first->GetParseError();
  EXPECT_EQ(error->GetErrorCode(), 10);
  EXPECT_EQ(error->GetLine(), 2);
  // The position is that of the comma after "  <item". The source text is the line up to and
  // including that comma.
  EXPECT_EQ(error->GetLinePos(), 8);
  EXPECT_EQ(error->GetSrcText(), u"  <item,");
  // The root keeps the element that was parsed before the error.
  EXPECT_EQ(first->GetDocumentElement()->GetChildNodes()->GetCount(), 1);

  IXMLDocumentPtr document = NewXMLDocument();
  EXPECT_FALSE(document->LoadXML(u"<a>&bogus;</a>"));
  EXPECT_EQ(document->GetParseError()->GetReason(), "Reference to undefined entity bogus.");
  EXPECT_TRUE(document->LoadXML(u"<a/>"));
  EXPECT_EQ(document->GetParseError()->GetErrorCode(), 91);
}

// The reason a load gives is the raised message with its names filled in; a name from the
// input is shown cut, so a hostile file cannot flood the message.
TEST(XMLParser, ParseErrorReasonNamesWhatWasFound) {
  const std::string longName(5000, 'n');
  const struct {
    std::string xml;
    std::string reason;
  } cases[] = {
      {"<a>&bogus;</a>", "Reference to undefined entity bogus."},
      {"<a><b></a>", "End tag a does not match the start tag b."},
      {"<" + longName + "></a>", "End tag a does not match the start tag " + std::string(64, 'n') + "...."},
  };
  for (const auto& c : cases) {
    IXMLDocumentPtr document = LoadXMLString(c.xml);
    EXPECT_EQ(document->GetParseError()->GetReason(), c.reason) << c.xml.substr(0, 40);
  }
}

}  // namespace

#include "program/core/FSxmldomTextStream.h"

namespace {

TEST(XMLTextStream, OneLevelOfPushBack) {
  TStringStream bytes("ab\ncd");
  TXMLTextStream stream(bytes, 65001, TXMLTextStream::ReadMode);
  char16_t c = 0;
  ASSERT_TRUE(stream.ReadChar(c));
  stream.UnreadChar();
  ASSERT_TRUE(stream.ReadChar(c));
  EXPECT_EQ(c, u'a');
  // Reading "a" again after the pushback leaves the position at 1, not 2.
  EXPECT_EQ(stream.Position(), 1);
  WideString rest;
  EXPECT_TRUE(stream.ReadString(rest, 3));
  EXPECT_EQ(rest, u"b\nc");
  // After reading "b\nc", the line is 1 and the column is 1, so this test expects lines to count
  // from 0 and the column to count the characters read on the current line.
  EXPECT_EQ(stream.Line(), 1);
  EXPECT_EQ(stream.Column(), 1);
  stream.UnreadChar();
  ASSERT_TRUE(stream.ReadChar(c));
  stream.UnreadChar();  // the same character a second time
  // Pushing the same character back twice raises error 23 on the next read, not on the second
  // UnreadChar.
  try {
    stream.ReadChar(c);
    FAIL();
  } catch (const EXMLException& error) {
    EXPECT_EQ(error.ErrorCode, 23);
    EXPECT_EQ(error.Message(), "Internal error: Only one undo level is supported");
  }
}

}  // namespace
