#pragma once
// The widget classes whose layouts the layout saver (core/formsaver.h) keeps: windows ("TForm":
// position, size and state, kept on a screen when restored), data grids ("TCustomDbGrid", their
// columns by field name: position, width, visibility), tree views ("TTreeView") and plain
// containers ("TPanel"). A child widget held by a splitter takes its restored width through the
// splitter.
//
// Installed once; every window that keeps its layout calls it before its first save or restore.
void InstallWidgetLayoutClasses();

// Window states as the layout keeps them.
enum TLayoutWindowState { lwsNormal = 0, lwsMinimized = 1, lwsMaximized = 2, lwsFullScreen = 3 };
