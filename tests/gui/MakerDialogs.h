#pragma once

#include <gtest/gtest.h>

#include "gui/app/MakerSteps.h"
#include "gui/app/QuarnMainForm.h"

// The maker server's messages fail the test instead of waiting for a click
// that never comes.
inline void AnswerMakerDialogs(TQuarnMainForm& form) {
  TMakerSteps::TDialogs& d = form.Maker().Dialogs;
  d.Information = [](const QString& text) { ADD_FAILURE() << "told: " << qPrintable(text); };
  d.Error = [](const QString& text) { ADD_FAILURE() << "error: " << qPrintable(text); };
  d.Question = [](const QString&, const QString& text) {
    ADD_FAILURE() << "asked: " << qPrintable(text);
    return false;
  };
  d.RunWizard = [] {
    ADD_FAILURE() << "the wizard ran";
    return false;
  };
}
