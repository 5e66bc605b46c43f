#pragma once

#include <QString>
#include <stdexcept>

// An error of the scraping classes that ends the statement or call that met
// it; the text is meant for the user (and for module authors).
class EScrapeError : public std::runtime_error {
 public:
  explicit EScrapeError(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};
