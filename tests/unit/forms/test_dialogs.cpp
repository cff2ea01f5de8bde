// The message boxes and question boxes of the forms layer: titles, buttons, answers and the
// display of exceptions.
#include <gtest/gtest.h>

#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "platform/sim/SimDesktop.h"
#include "support/Boxes.h"

namespace {

// Runs the dialog functions against a simulated desktop that records each box and answers it from
// a script. A test queues its answers with answer_box() first, then opens the box, then inspects
// the recorded request through last() or desktop.boxes. The application is built on the desktop,
// so the desktop must stay declared before it. Parameterised classes derived from this fixture
// reuse it for box kinds and for answers.
class Dialogs : public ::testing::Test {
 protected:
  // Whatever the desktop reports as unexpected becomes a test failure instead of passing
  // unnoticed.
  Dialogs() : application(desktop) {
    application.Title = kApplicationTitle;
    desktop.on_unexpected = [](const std::string& what) { ADD_FAILURE() << what; };
  }
  // Needs at least one recorded box, as back() on an empty list is undefined.
  const MessageBoxRequest& last() const { return desktop.boxes.back().request; }
  SimDesktop desktop;
  TApplication application;
};

TEST_F(Dialogs, ShowMessageHasTheApplicationTitleAndOneOkButton) {
  desktop.answer_box("OK");
  ShowMessage("text");
  EXPECT_EQ(box_difference(last(), plain_box("text")), "");
}

struct KindCase {
  TMsgDlgType type;
  BoxKind kind;
  const char* title;
};

class MessageDlgKinds : public Dialogs, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MessageDlgKinds, CarryTheirJapaneseTitle) {
  desktop.answer_box("OK");
  MessageDlg("t", GetParam().type, {mbOK}, 0);
  EXPECT_EQ(last().kind, GetParam().kind);
  EXPECT_EQ(last().title, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageDlgKinds,
                         ::testing::Values(KindCase{mtWarning, BoxKind::Warning, "警告"},
                                           KindCase{mtConfirmation, BoxKind::Confirmation, "確認"},
                                           KindCase{mtInformation, BoxKind::Information, "情報"},
                                           KindCase{mtError, BoxKind::Error, "エラー"}));

struct AnswerCase {
  const char* pressed;  // "" is the close box
  int result;
};

class YesNoAnswers : public Dialogs, public ::testing::WithParamInterface<AnswerCase> {};

// Closing the box gives mrCancel although only Yes and No are offered, so a caller that tests for
// "not mrNo" would take a closed box for a yes.
TEST_P(YesNoAnswers, GiveTheirResultAndTheCloseBoxGivesNeither) {
  desktop.answer_box(GetParam().pressed);
  EXPECT_EQ(MessageDlg("q", mtConfirmation, {mbYes, mbNo}, 0), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Answers, YesNoAnswers,
                         ::testing::Values(AnswerCase{"はい(&Y)", mrYes}, AnswerCase{"いいえ(&N)", mrNo},
                                           AnswerCase{"", mrCancel}));

TEST_F(Dialogs, YesNoBoxHasYesForEnterAndNoForEscape) {
  desktop.answer_box("はい(&Y)");
  // The buttons are passed with No first on purpose: the box must still show Yes first, so that
  // index 0 is the default and index 1 the cancel button.
  MessageDlg("q", mtConfirmation, {mbNo, mbYes}, 0);
  ASSERT_EQ(last().buttons, (std::vector<std::string>{"はい(&Y)", "いいえ(&N)"}));
  EXPECT_EQ(last().default_button, 0);
  EXPECT_EQ(last().cancel_button, 1);
}

TEST_F(Dialogs, ExceptionDisplayAddsAFullStopOnlyWhenMissing) {
  desktop.answer_box("OK");
  desktop.answer_box("OK");
  application.ShowException(Exception("'x' は整数ではありません"));
  application.ShowException(Exception("Done."));
  ASSERT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, error_box("'x' は整数ではありません.")), "");
  EXPECT_EQ(box_difference(desktop.boxes[1].request, error_box("Done.")), "");
}

// One answer is queued for two exceptions, since EAbort must open no box. Dispatch() must also
// swallow both exceptions: the second call is reached only if the first returns normally.
TEST_F(Dialogs, DispatchShowsAnEscapedExceptionButNotTheSilentOne) {
  desktop.answer_box("OK");
  application.Dispatch([] { throw Exception("broken"); });
  application.Dispatch([] { throw EAbort("quiet"); });
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(last().text, "broken.");
}

}  // namespace
