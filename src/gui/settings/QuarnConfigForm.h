#pragma once

#include <QDialog>
#include <QMessageBox>
#include <functional>

#include "core/app/ConfigEdit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

// The settings dialog. It edits a copy of the live settings and the
// scheduler's limits and proxy settings; OK puts them back all or nothing,
// Cancel changes nothing. Nothing is written to prefs.ini here: the program
// writes the live settings when it closes.
class TQuarnConfigForm : public QDialog {
  Q_OBJECT
 public:
  // settings: the live settings, which tell whoever uses them what OK
  // changed (the scheduler its limits and proxy, the tabs their display);
  // languageFile: the Lang.ini whose sections are the languages offered.
  TQuarnConfigForm(TSettings& settings, const QString& languageFile, QWidget* parent = nullptr);

  // Shows a message; replaceable, so tests answer without a modal box.
  std::function<void(QMessageBox::Icon icon, const QString& text)> ShowMessage;
  // Asks for a sound file (starting at current); empty: cancelled. Replaceable for tests.
  std::function<QString(const QString& current)> ChooseSoundFile;

  // What the inputs hold now.
  ConfigEdit::TConfigValues Values() const;
  // What the last successful OK changed beyond the settings themselves: a
  // changed gallery border must be passed on to the open tabs.
  const ConfigEdit::TConfigApplyResult& ApplyResult() const { return FApplyResult; }

  QScrollArea* ScrollBox;
  QLineEdit* EBayUserNameInput;
  QComboBox* LanguageCombo;
  QSpinBox* SequenceSizeInput;
  QSpinBox* MaxConcurentConnectionsInput;
  QSpinBox* MaxNewConnectionsIn5SecInput;
  QCheckBox* AlarmActivateCheck;
  QCheckBox* AlarmMinimizedCheck;
  QCheckBox* AlarmSoundActivate;
  QLineEdit* AlarmSoundFileInput;
  QToolButton* ChooseAlarmSoundFileButton;
  QSpinBox* AlarmMinutesInput;
  QCheckBox* ProxyUseCheck;
  QLineEdit* ProxyNameInput;
  QLineEdit* ProxyPortInput;
  QCheckBox* ProxyRequireAuthCheck;
  QLineEdit* ProxyUserInput;
  QLineEdit* ProxyPasswordInput;
  QCheckBox* ILMBoldLineCheck;
  QCheckBox* ILMSortAtSearchendCheck;
  QCheckBox* ILMSortGalleryAtSearchendCheck;
  QCheckBox* ILMShowDayNameCheck;
  QCheckBox* ILMShowOnlyForeignCurrencyCheck;
  QCheckBox* ILMUseWordWrapCheck;
  QCheckBox* ILMUseAutoFilterCheck;
  QCheckBox* ILMPriceWithShipCheck;
  QSpinBox* GalleryThumbsBorderSizeInput;
  QSpinBox* BewertungMaxItemsInput;
  QCheckBox* BrowserCascadeCheck;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 public Q_SLOTS:
  // Applies the inputs and closes, or names the first faulty input and stays open.
  void OKButtonClick();

 private:
  void Fill(const ConfigEdit::TConfigValues& values);
  void UpdateProxyInputs();
  QWidget* InputOf(ConfigEdit::TConfigField field) const;

  TSettings& FSettings;
  ConfigEdit::TConfigApplyResult FApplyResult;
};
