// The two Windows 10 switches: the extra wait for the IME indicator, kept in the IME mode
// file, and the live complementary preview, which is off after every start.
#include "support/Fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Workarounds = VelmorixTest;

const char* const kImeModeFile = "IME_mode_0574_0207.bin";
const char* const kYes = "はい(&Y)";
const char* const kNo = "いいえ(&N)";
const char* const kCloseBox = "";
const std::string kFullWidthSpace = "\u3000";

int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines{""};
  for (char c : text)
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  return lines;
}

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST_F(Workarounds, ImeQuestionNoSwitchesTheExtraWaitOnAndKeepsItOverARestart) {
  struct Case {
    const char* answer;
    int delay;
  };
  const Case cases[] = {{kNo, 1}, {kYes, 0}, {kCloseBox, 0}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.answer ? c.answer : "close box");
    std::filesystem::remove(kImeModeFile);
    ime_delay_on = 1 - c.delay;
    form().Label31->SetVisible(c.delay == 0);
    int dialog_open_while_asked = -1;
    desktop.answer_box(c.answer, [&] { dialog_open_while_asked = dialog_open; });

    click(*form().Button5);

    EXPECT_EQ(dialog_open_while_asked, 1);
    EXPECT_EQ(dialog_open, 0);
    EXPECT_EQ(ime_delay_on, c.delay);
    EXPECT_EQ(read_file(kImeModeFile), std::to_string(c.delay));
    EXPECT_EQ(form().Label31->Visible(), c.delay == 1);

    restart();
    EXPECT_EQ(ime_delay_on, c.delay);
  }
}

TEST_F(Workarounds, PreviewQuestionNoSwitchesThePreviewOffAndNothingIsKept) {
  struct Case {
    const char* answer;
    int enabled;
  };
  const Case cases[] = {{kYes, 1}, {kNo, 0}, {kCloseBox, 1}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.answer ? c.answer : "close box");
    comp15_enabled = 1 - c.enabled;
    int dialog_open_while_asked = -1;
    desktop.answer_box(c.answer, [&] { dialog_open_while_asked = dialog_open; });

    click(*form().Button4);

    EXPECT_EQ(dialog_open_while_asked, 1);
    EXPECT_EQ(dialog_open, 0);
    EXPECT_EQ(comp15_enabled, c.enabled);
    for (TRadioButton* comp : {form().RadioButton9, form().RadioButton12, form().RadioButton15, form().RadioButton18})
      EXPECT_FALSE(comp->Enabled()) << comp->Name;
  }
  restart();
  EXPECT_EQ(comp15_enabled, 0);
}

TEST_F(Workarounds, BothQuestionsAreConfirmationsWithYesAndNo) {
  start();
  desktop.answer_box(kYes);
  desktop.answer_box(kYes);
  click(*form().Button5);
  click(*form().Button4);
  ASSERT_EQ(desktop.boxes.size(), 2u);
  for (const SimDesktop::BoxRecord& record : desktop.boxes) {
    EXPECT_EQ(record.request.kind, BoxKind::Confirmation);
    EXPECT_EQ(record.request.title, "確認");
    EXPECT_EQ(record.request.buttons, (std::vector<std::string>{kYes, kNo}));
    EXPECT_EQ(record.request.default_button, 0);  // [Enter]: Yes
    EXPECT_EQ(record.request.cancel_button, 1);   // [Esc]: No
  }

  const std::string ime = desktop.boxes[0].request.text;
  const std::vector<std::string> ime_lines = lines_of(ime);
  ASSERT_EQ(ime_lines.size(), 8u);
  EXPECT_EQ(ime_lines[0], "[Alt]押下でキャプチャーした画面に「あ」や「Ａ」が写り込んでいませんか？");
  EXPECT_TRUE(ime_lines[2].starts_with(repeat(kFullWidthSpace, 4) + "「あ」や「Ａ」は写ってない ⇒ [はい]押下" +
                                      repeat(kFullWidthSpace, 2) + "写らない様にする"));
  EXPECT_TRUE(contains(ime_lines[2], "（⇒キャプチャー時間が２秒ほど延びます） ⇒ [いいえ]押下"));
  EXPECT_EQ(count_of(ime, kFullWidthSpace), 6);
  EXPECT_EQ(ime_lines[5], "※この現象はＩＭＥ入力モード切替わり時に発生し、表示の有無はＯＳﾊﾞｰｼﾞｮﾝに依存します");
  for (std::size_t empty : {1u, 3u, 4u, 6u, 7u}) EXPECT_EQ(ime_lines[empty], "") << "line " << empty + 1;

  const std::string preview = desktop.boxes[1].request.text;
  const std::vector<std::string> preview_lines = lines_of(preview);
  ASSERT_EQ(preview_lines.size(), 6u);
  EXPECT_TRUE(contains(preview_lines[0], "カーソルcomp_15は、Win10では"));
  EXPECT_TRUE(contains(preview_lines[0], "非表示ですが、、表示されますか？"));
  EXPECT_EQ(preview_lines[2], repeat(kFullWidthSpace, 10) + "表示する場合 ⇒ [はい]押下" + repeat(kFullWidthSpace, 2) +
                                  "しない場合 ⇒ [いいえ]押下");
  EXPECT_EQ(count_of(preview, kFullWidthSpace), 12);
  EXPECT_EQ(preview_lines[5], "※comp_20, 32, 48 (pending for now)");
}

// Only the last character of the file counts. One that is not a digit leaves the wait off
// and the start goes on as usual.
TEST_F(Workarounds, StartUpTakesTheLastCharacterOfTheImeModeFile) {
  struct Case {
    std::optional<std::string> content;  // none: no file
    int delay;
  };
  const Case cases[] = {
      {std::nullopt, 0}, {"1", 1}, {"0", 0}, {"10", 0}, {"11", 1}, {"2", 2},
      {"1\n", 0},        {"x", 0}, {"", 0},  {"1 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    std::filesystem::remove(kImeModeFile);
    if (c.content) write_file(kImeModeFile, *c.content);
    desktop.boxes.clear();

    restart();

    EXPECT_EQ(ime_delay_on, c.delay);
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(read_file(kImeModeFile), c.content);
  }
}

}  // namespace
