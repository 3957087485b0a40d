"""Which VISA implementation the pyvisa scripts go through: pyvisa-py ("@py"), or the VISA library
named by the environment variable S11VISA_LIBRARY (our libs11visa, loaded by pyvisa's ctypes
backend). The same scripts run over both."""
import os

import pyvisa


def visa_library():
    return os.environ.get("S11VISA_LIBRARY") or "@py"


def resource_manager():
    return pyvisa.ResourceManager(visa_library())


def using_our_library():
    return visa_library() != "@py"
