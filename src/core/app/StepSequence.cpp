/*
 * Keeps steps in the order they were added and runs them in that order; AddAction and FindStep
 * find a step by number with a linear scan, taking the first match when numbers repeat, and a
 * ShouldStop check follows every single action.
 */
#include "core/app/StepSequence.h"

void TStepSequence::AddStep(int number, const QString& statusKey) {
  FSteps.append(Step{number, statusKey, {}});
}

void TStepSequence::AddAction(int number, Action action) {
  for (Step& s : FSteps) {
    if (s.Number == number) {
      s.Actions.append(std::move(action));
      return;
    }
  }
  Q_ASSERT_X(false, "TStepSequence::AddAction", "no such step");
}

const TStepSequence::Step* TStepSequence::FindStep(int number) const {
  for (const Step& s : FSteps) {
    if (s.Number == number) return &s;
  }
  return nullptr;
}

bool TStepSequence::Run() {
  FLastStep = 0;
  for (const Step& step : FSteps) {
    FLastStep = step.Number;
    if (!step.StatusKey.isEmpty() && OnStatus) OnStatus(step.StatusKey);
    for (const Action& action : step.Actions) {
      action();
      if (ShouldStop && ShouldStop()) return false;
    }
  }
  return true;
}
