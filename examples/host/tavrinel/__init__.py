"""A small demo host application for the Tavrinel widgets.

It publishes a few plugins (a clock, a download, a music player and notes) into the
application-group folder, carries out the command files that the widgets leave in `actions/`
and the deep links that reach it over the session bus. Run it as `python -m tavrinel`.
"""
