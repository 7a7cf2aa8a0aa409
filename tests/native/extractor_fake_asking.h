// A stand-in for the extractor's windows (core/Asking.h): it records what the run shows and
// asks, and answers from lists the test fills (a default answer once a list is used up).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "extractor/core/Asking.h"

namespace sfx {

struct FakeAsking final : Asking {
  // What was shown, one line each: "error: <caption> | <file or -> | <text>", "overwrite:
  // <old> | <new> | protected", "password: <name>", "ask: <caption> | <text>", "name: <name>".
  std::vector<std::string> seen;
  uint64_t progress = 0;
  uint64_t progress_done = 0;
  int finished = -1;            // the worker's result, -1 before it ends
  bool worker_starting = false;

  std::deque<ErrorAnswer> error_answers;          // default: kCancel
  std::deque<OverwriteAnswer> overwrite_answers;  // default: kCancel
  std::deque<std::string> passwords;              // each answers kOk with this password;
                                                  // none left: kCancel
  std::deque<QuestionAnswer> question_answers;    // default: kYes
  // Called at every question before it is answered (what a test checks at that moment).
  std::function<void()> on_question;

  void Progress(uint64_t bytes) override { progress += bytes; }
  void ProgressDone(uint64_t done) override { progress_done = done; }
  void FileName(const char* name) override { seen.push_back(std::string("name: ") + name); }
  ErrorAnswer ShowError(const ErrorShown& e) override {
    seen.push_back(std::string("error: ") + e.caption + " | " + (e.file ? e.file : "-") + " | " + e.text);
    if (on_question) on_question();
    return Take(error_answers, ErrorAnswer::kCancel);
  }
  OverwriteAnswer AskOverwrite(const OverwriteShown& q) override {
    seen.push_back(std::string("overwrite: ") + q.old_name + " | " + q.new_name +
                   (q.protected_file ? " | protected" : ""));
    if (on_question) on_question();
    return Take(overwrite_answers, OverwriteAnswer::kCancel);
  }
  PasswordAnswer AskPassword(const char* name, char* password) override {
    seen.push_back(std::string("password: ") + name);
    if (on_question) on_question();
    if (passwords.empty()) return PasswordAnswer::kCancel;
    std::string p = passwords.front();
    passwords.pop_front();
    p.resize(p.size() < 254 ? p.size() : 254);
    for (size_t i = 0; i <= p.size(); ++i) password[i] = i < p.size() ? p[i] : '\0';
    return PasswordAnswer::kOk;
  }
  QuestionAnswer Ask(const char* text, const char* caption, QuestionKind) override {
    seen.push_back(std::string("ask: ") + caption + " | " + text);
    if (on_question) on_question();
    return Take(question_answers, QuestionAnswer::kYes);
  }
  void WorkerStarting() override { worker_starting = true; }
  void Finished(int result) override { finished = result; }

 private:
  template <typename T>
  static T Take(std::deque<T>& answers, T fallback) {
    if (answers.empty()) return fallback;
    T a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace sfx
