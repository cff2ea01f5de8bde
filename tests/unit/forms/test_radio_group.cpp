// Radio buttons of one group: one checked at a time, the handler run only on a new check.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "platform/sim/SimDesktop.h"

namespace {

// A window with four radio buttons whose handlers only note that they ran. The fourth one
// is disabled, like the comp buttons of the main window.
class RadioGroupRule : public ::testing::Test {
 protected:
  // The form takes the application and the application takes the desktop, so the members must stay
  // declared in that order.
  RadioGroupRule() : application(desktop), form(&application) {
    for (int i = 0; i < 4; ++i) {
      buttons[i] = form.add_control<TRadioButton>("Radio" + std::to_string(i));
      // The index is captured by value; a reference to the loop variable would dangle once the
      // loop ends.
      buttons[i]->OnClick = [this, i](TObject*) { ran.push_back(i); };
    }
    buttons[3]->SetEnabled(false);
    form.controls_created();
  }
  // States come in the order of the buttons array, so position i in an expected list means button
  // i.
  std::vector<bool> checked() const {
    std::vector<bool> states;
    for (TRadioButton* button : buttons) states.push_back(button->Checked());
    return states;
  }

  SimDesktop desktop;
  TApplication application;
  TForm form;
  std::array<TRadioButton*, 4> buttons{};
  // Indices of the buttons whose handlers ran, in running order. A handler run twice shows up
  // twice.
  std::vector<int> ran;
};

// Click goes through the button's Click(), as a user would, while Check and Uncheck set the state
// from code. The distinction matters for the disabled button, which ignores the first but accepts
// the second.
struct Step {
  enum Action { Click, Check, Uncheck } action;
  int button;
};
// One rule: the setup steps lead to a starting state, then a single step is judged by the states
// and handler runs it leaves.
struct RuleCase {
  const char* name;
  std::vector<Step> setup;  // handlers that run here are not counted
  Step step;
  std::vector<bool> checked_after;
  std::vector<int> handlers_run;
};

class RadioGroupRuleCases : public RadioGroupRule, public ::testing::WithParamInterface<RuleCase> {
 protected:
  void perform(const Step& step) {
    switch (step.action) {
      case Step::Click: buttons[step.button]->Click(); break;
      case Step::Check: buttons[step.button]->SetChecked(true); break;
      case Step::Uncheck: buttons[step.button]->SetChecked(false); break;
    }
  }
};

TEST_P(RadioGroupRuleCases, ChecksExclusivelyAndRunsTheHandlerOnlyOnANewCheck) {
  const RuleCase& c = GetParam();
  for (const Step& step : c.setup) perform(step);
  // Forgets the handlers run by the setup. In "click moves the check" the setup runs handler 0 and
  // the step handler 2; without this line the result would be {0, 2} instead of {2}.
  ran.clear();
  perform(c.step);
  EXPECT_EQ(checked(), c.checked_after) << c.name;
  EXPECT_EQ(ran, c.handlers_run) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RadioGroupRuleCases,
    ::testing::Values(
        RuleCase{"click on an unchecked one", {}, {Step::Click, 0}, {true, false, false, false}, {0}},
        RuleCase{"click moves the check", {{Step::Click, 0}}, {Step::Click, 2}, {false, false, true, false}, {2}},
        RuleCase{"checking from code runs the handler too", {{Step::Click, 1}}, {Step::Check, 0}, {true, false, false, false}, {0}},
        RuleCase{"click on the checked one runs nothing", {{Step::Click, 1}}, {Step::Click, 1}, {false, true, false, false}, {}},
        RuleCase{"checking the checked one from code runs nothing", {{Step::Check, 1}}, {Step::Check, 1}, {false, true, false, false}, {}},
        RuleCase{"unchecking runs nothing", {{Step::Click, 1}}, {Step::Uncheck, 1}, {false, false, false, false}, {}},
        RuleCase{"a disabled one ignores clicks", {{Step::Click, 0}}, {Step::Click, 3}, {true, false, false, false}, {}},
        RuleCase{"a disabled one can still be checked from code", {}, {Step::Check, 3}, {false, false, false, true}, {3}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(RadioGroupRule, TheHandlerSeesTheOthersAlreadyUnchecked) {
  buttons[0]->SetChecked(true);
  std::vector<bool> seen;
  // Replaces the noting handler with one that takes a snapshot while it runs. Reading the states
  // after Click() would not show whether button 0 was unchecked before or after the handler.
  buttons[1]->OnClick = [&](TObject*) { seen = checked(); };
  buttons[1]->Click();
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false}));
}

}  // namespace
