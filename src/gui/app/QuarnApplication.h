#pragma once

#include <QApplication>
#include <functional>

// The program's application object. An exception that leaves an event handler
// or a slot (a menu action, a timer, a button) would end the program without
// writing its lists; here it ends at the event's boundary instead, is written
// to the log and handed to OnError, and the program goes on.
class TQuarnApplication : public QApplication {
  Q_OBJECT

 public:
  TQuarnApplication(int& argc, char** argv);

  // Shows a caught exception's message to the user (the main window's notices).
  std::function<void(const QString& message)> OnError;

  bool notify(QObject* receiver, QEvent* event) override;

  // Before the application object exists: what the embedded web pages need
  // (shared GL contexts; as root, Chromium only starts without its sandbox).
  static void PrepareWebEngine();

  // The message of the exception being handled, for catch (...) blocks.
  static QString CurrentExceptionText();
  // Logs and reports the exception being handled; where names the place.
  void ReportCurrentException(const char* where);

 private:
  bool FReporting = false;
};
