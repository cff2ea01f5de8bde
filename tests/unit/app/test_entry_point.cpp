// The entry point: it runs the program to its end and returns 0, and the window is reachable
// while it is being made and gone after a failure.
#include "support/Fixture.h"

#include "app/Project1.h"

namespace {

using EntryPoint = VelmorixTest;

TEST_F(EntryPoint, RunsTheProgramAndReturnsZero) {
  desktop.event_loop_budget_ms = 0;
  EXPECT_EQ(Project1(desktop), 0);
  EXPECT_EQ(Form1, nullptr) << "the window is gone once the program has ended";
  EXPECT_TRUE(desktop.boxes.empty());
}

// A window whose constructor notes what the application's reference held, then fails.
class ProbeForm : public TForm {
 public:
  static inline ProbeForm** reference = nullptr;
  static inline ProbeForm* seen = nullptr;
  static inline bool fail = false;
  explicit ProbeForm(TComponent* owner) : TForm(owner) {
    seen = *reference;
    if (fail) throw Exception("no window");
  }
};

TEST_F(EntryPoint, TheWindowIsReachableDuringItsConstructorAndNullAfterAFailure) {
  TApplication app(desktop);
  ProbeForm* form = nullptr;
  ProbeForm::reference = &form;

  ProbeForm::fail = false;
  app.CreateForm(form);
  EXPECT_NE(form, nullptr);
  EXPECT_EQ(ProbeForm::seen, form);
  EXPECT_EQ(app.MainForm, form);

  ProbeForm* second = nullptr;
  ProbeForm::reference = &second;
  ProbeForm::fail = true;
  EXPECT_THROW(app.CreateForm(second), Exception);
  EXPECT_NE(ProbeForm::seen, nullptr) << "set before the constructor ran";
  EXPECT_EQ(second, nullptr);
}

}  // namespace
