/*
 * Catches exceptions at the boundary of each event dispatch. notify wraps the dispatch; when it
 * throws, ReportCurrentException gets the message from CurrentExceptionText, which rethrows the
 * active exception to find its type, logs it and hands it to OnError, and the event counts as not
 * handled.
 */
#include "gui/app/QuarnApplication.h"

#include <unistd.h>

#include <exception>
#include <stdexcept>

#include "core/app/LanguageTable.h"
#include "core/shopping/EShopping.h"

TQuarnApplication::TQuarnApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString TQuarnApplication::CurrentExceptionText() {
  try {
    // A bare throw rethrows the exception being handled, so this works only when called inside a
    // catch block; outside one the language ends the program.
    throw;
  } catch (const ELanguageError& e) {
    return e.Message;
  } catch (const EShopping& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void TQuarnApplication::ReportCurrentException(const char* where) {
  const QString message = CurrentExceptionText();
  qCritical("Quarn: error in %s: %s", where, qPrintable(message));
  // A report that throws or fails again must not loop.
  if (FReporting || !OnError) return;
  // A dialog opened by OnError dispatches its events through notify; an exception thrown there is
  // logged, but with FReporting on it is not shown again.
  FReporting = true;
  try {
    OnError(message);
  } catch (...) {
    qCritical("Quarn: the error could not be shown");
  }
  FReporting = false;
}

bool TQuarnApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException(receiver ? receiver->metaObject()->className() : "an event");
  }
  // Reached only after a caught exception: the event is reported as not handled.
  return false;
}

void TQuarnApplication::PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Only an effective user id of 0 needs the flag.
  if (::geteuid() != 0) return;
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // The flag is added once, after a space when other Chromium flags are already set.
  if (!flags.contains("--no-sandbox")) {
    flags += flags.isEmpty() ? "--no-sandbox" : " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}
