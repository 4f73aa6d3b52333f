#pragma once
// The shell's registration of its pages: each page's factory in the pages' order, and the
// placeholders of pages not built yet.
#include "mainwindow/kit/pagebase.h"

#include <vector>

// A page not built yet: registered under its name, caption and right, so that the rights and
// the keys address it; the page, once built, replaces its registration line.
class TPlaceholderPage : public TMainPage {
    Q_OBJECT
public:
    TPlaceholderPage(IMainShell& shell, const QString& name, const QString& caption, int viewRight = -1);
    int ViewRight() const override { return m_viewRight; }

private:
    int m_viewRight;
};

// The registration of the main pages, in their order (the index is what Ctrl+digit selects).
class TMainPageRegistry {
public:
    using Factory = std::function<TMainPage*(IMainShell& shell)>;
    template <typename Page>
    void Add()
    {
        m_factories.push_back([](IMainShell& shell) -> TMainPage* { return new Page(shell); });
    }
    void AddPlaceholder(const char* name, const char* caption, int viewRight = -1);
    const std::vector<Factory>& Factories() const { return m_factories; }

private:
    std::vector<Factory> m_factories;
};

// The pages of the main window (mainpages.cpp).
void RegisterMainPages(TMainPageRegistry& registry);
