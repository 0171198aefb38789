"""A small demo host application for the Tavrinel widgets.

It publishes a few plugins (a clock, a download, a music player and notes) into the
application-group folder, carries out the command files that the widgets leave in `actions/`,
and logs the deep links it is given. Run it as `python -m tavrinel`.
"""
