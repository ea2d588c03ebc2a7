// A prompt::Prompt for tests: answers from a script, in order, and records
// every question. When the script runs dry it answers as DefaultPrompt does
// and counts the question as unexpected, so a test can assert none came.
#pragma once

#include <deque>
#include <vector>

#include "shared/prompt.h"

namespace testsupport {

class ScriptedPrompt : public prompt::Prompt {
public:
    ScriptedPrompt() = default;
    explicit ScriptedPrompt(std::initializer_list<prompt::Answer> answers) : m_answers(answers) {}

    void Push(prompt::Answer answer) { m_answers.push_back(answer); }
    prompt::Answer Ask(const prompt::Request& request) override {
        m_asked.push_back(request);
        if (m_answers.empty()) {
            ++m_unexpected;
            return prompt::DefaultPrompt().Ask(request);
        }
        prompt::Answer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    const std::vector<prompt::Request>& Asked() const { return m_asked; }
    // String numbers of the questions asked, in order.
    std::vector<int> AskedIds() const {
        std::vector<int> ids;
        for (const auto& r : m_asked) {
            ids.push_back(r.stringId);
        }
        return ids;
    }
    int Unexpected() const { return m_unexpected; }
    size_t Left() const { return m_answers.size(); }

private:
    std::deque<prompt::Answer> m_answers;
    std::vector<prompt::Request> m_asked;
    int m_unexpected = 0;
};

}  // namespace testsupport
