# The window on Qt's offscreen platform (set when QT_QPA_PLATFORM is not).
if(TARGET ui)
  kestrow_bench(app_ui_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_ui_bench.cpp DEPS ui)
endif()
