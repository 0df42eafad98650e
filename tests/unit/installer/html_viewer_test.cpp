// The script's Text and License as they reach the start dialog's two labels.
#include "installer/html_viewer.h"

#include <gtest/gtest.h>

namespace {

// One case: raw script text, and what DisplayText followed by SplitLabelTexts should put in the
// first and second label.
struct LabelCase {
  const char16_t* text;
  const char16_t* first;
  const char16_t* second;
};

class LabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelsTest, ShowsBothParts) {
  const LabelCase& c = GetParam();
  LabelTexts labels = SplitLabelTexts(DisplayText(c.text));
  EXPECT_EQ(labels.first, c.first);
  EXPECT_EQ(labels.second, c.second);
}

// The text splits only at the first "__". A single CR LF becomes a blank, and a run of line ends
// loses one. Runs of spaces collapse. Tags go in either case, with </p> giving two CR LF and <br>
// one. Style content goes, as does everything after an unclosed style or '<'. An '&' is removed up
// to ';' only when the ';' is near enough, as the two R&D cases show.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelsTest,
    ::testing::Values(
        LabelCase{u"Version 2.1__Welcome", u"Version 2.1", u"Welcome"},
        LabelCase{u"one\r\ntwo", u"one two", u""},
        LabelCase{u"one\r\n\r\ntwo", u"one\r\ntwo", u""},
        LabelCase{u"one\r\n\r\n\r\ntwo", u"one\r\n\r\ntwo", u""},
        LabelCase{u"a   b", u"a b", u""},
        LabelCase{u"<b>Setup</b>__<p>Hello</p>", u"Setup", u"Hello\r\n\r\n"},
        LabelCase{u"<B>Setup</B>__<P>Hello</P>", u"Setup", u"Hello\r\n\r\n"},
        LabelCase{u"a__b<br>c", u"a", u"b\r\nc"},
        LabelCase{u"Tom &amp; Jerry", u"Tom Jerry", u""},
        LabelCase{u"<i>x</i> &amp;y", u"x y", u""},
        LabelCase{u"R&D is twenty chars away;", u"R&D is twenty chars away;", u""},
        LabelCase{u"R&D is near;", u"R", u""},
        LabelCase{u"no split here", u"no split here", u""},
        LabelCase{u"__", u"", u""},
        LabelCase{u"a__b__c", u"a", u"b__c"},
        LabelCase{u"", u"", u""},
        LabelCase{u"<p>x</p><style>p{}</style>y", u"x\r\n\r\ny", u""},
        LabelCase{u"<b>open</b><style>never closed", u"open", u""},
        LabelCase{u"<b>cut</b> <unclosed", u"cut ", u""}));

// A '>' must follow "</" within 19 characters of the '<'. A lone "</", an opening tag alone or
// "</" with no '>' is not HTML.
TEST(LooksLikeHtml, NeedsAClosingTagOfUpToSeventeenCharacters) {
  struct Case {
    const char16_t* text;
    bool html;
  };
  const Case cases[] = {
      {u"</b>", true},
      {u"</>", true},
      {u"x</abcdefghijklmnopq>", true},   // ">" 19 characters after "<"
      {u"x</abcdefghijklmnopqr>", false},  // 20 characters after
      {u"<b>bold", false},
      {u"a </ b", false},
      {u"</", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHtml(c.text), c.html);
}

// In a run of n CR LF the run becomes n − 1 <br>, so a single CR LF and bare LF pairs stay. In a
// run of spaces the first stays and each further one becomes &nbsp;. The prepended header's
// </style> is what makes LooksLikeHtml accept every result.
TEST(PlainToHtml, AddsTheStyleAndTurnsBlankLinesAndBlankRuns) {
  struct Case {
    const char16_t* plain;
    const char16_t* body;
  };
  const Case cases[] = {
      {u"a\r\nb", u"a\r\nb"},
      {u"a\r\n\r\nb", u"a<br>b"},
      {u"a\r\n\r\n\r\nb", u"a<br><br>b"},
      {u"a\r\n\r\n", u"a<br>"},
      {u"a\n\nb", u"a\n\nb"},
      {u"a  b", u"a &nbsp;b"},
      {u"a   b", u"a &nbsp;&nbsp;b"},
      {u" x", u" x"},
  };
  const std::u16string header = u"<style>body{font-family:\"Arial\";font-size:12;}</style>";
  for (const Case& c : cases) {
    std::u16string text = c.plain;
    PlainToHtml(text);
    EXPECT_EQ(text, header + c.body);
    EXPECT_TRUE(LooksLikeHtml(text));
  }
}

// Without a closing tag the text comes back untouched. Once one exists, CR LF and LF become
// blanks, entities are dropped, tags are removed, space runs collapse and <br> becomes CR LF.
TEST(HtmlToPlain, TreatsLineEndsAndEntitiesAsTextWhenNotHtml) {
  EXPECT_EQ(HtmlToPlain(u"a\r\nb &amp; c"), u"a\r\nb &amp; c");
  EXPECT_EQ(HtmlToPlain(u"a\r\nb &amp; c</b>"), u"a b c");
  EXPECT_EQ(HtmlToPlain(u"\n</b>x"), u" x");
  EXPECT_EQ(HtmlToPlain(u"a  b<br>"), u"a b\r\n");
}

}  // namespace
