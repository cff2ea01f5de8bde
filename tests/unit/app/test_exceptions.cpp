// Exceptions that leave a handler (a tick, a click): shown in a box, and the program goes on.
#include "support/Boxes.h"
#include "support/Fixture.h"

namespace {

using HandlerExceptions = VelmorixTest;

// An exception that escapes a tick is shown in the error box, and the timer goes on.
TEST_F(HandlerExceptions, AreShownAndTheNextTickRuns) {
  start();
  int ticks = 0;
  form().Timer1->OnTimer = [&](TObject* sender) {
    ++ticks;
    if (ticks == 1) throw Exception("Canvas does not allow drawing");
    form().Timer1Timer(sender);
  };
  desktop.answer_box("OK");
  desktop.run_for(900);
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(box_difference(desktop.boxes[0].request, error_box("Canvas does not allow drawing.")), "");
  EXPECT_EQ(form().Label20->Caption(), " '21/04/28 Wed") << "the later ticks did their work";
}

// The same for a click: the program stays up and the next click works.
TEST_F(HandlerExceptions, FromAClickLeaveTheProgramRunning) {
  start();
  form().Button6->OnClick = [](TObject*) { throw std::runtime_error("out of memory"); };
  desktop.answer_box("OK");
  click(*form().Button6);
  click(*form().RadioButton3);
  EXPECT_EQ(last_box_text(), "out of memory.");
  EXPECT_FALSE(desktop.quit_requested());
  EXPECT_EQ(scale_factor, 1.5);
}

}  // namespace
