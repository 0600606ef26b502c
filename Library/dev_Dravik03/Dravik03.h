// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Dravik03 part writes or reads.
#ifndef DRAVIK03_H
#define DRAVIK03_H

// ---- core registers ----------------------------------------------------------------------
sfr SP       = 0x81;
sfr DPL      = 0x82;
sfr DPH      = 0x83;
sfr PCON     = 0x87;
sfr PSW      = 0xD0;
sfr ACC      = 0xE0;
sfr B        = 0xF0;
sfr P0       = 0x80;
sfr P1       = 0x90;
sfr P2       = 0xA0;
sfr IE       = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO     = 0x84;
sfr P0PU     = 0x85;
sfr P0OD     = 0x86;
sfr P0DB     = 0x88;
sfr P1IO     = 0x89;
sfr P1PU     = 0x8A;
sfr P1OD     = 0x8B;
sfr P1DB     = 0x8C;
sfr P2IO     = 0x8D;
sfr P2PU     = 0x8E;
sfr P2OD     = 0x8F;
sfr P2DB     = 0x91;
sfr PSR3     = 0x92;
sfr SCCR     = 0x93;
sfr BCCR     = 0x94;
sfr IE1      = 0x95;
sfr IE2      = 0x96;
sfr EIEDGE   = 0x97;
sfr EIPOLA   = 0x98;
sfr EIBOTH   = 0x99;
sfr EIFLAG   = 0x9A;
sfr EIENAB   = 0x9B;
sfr I2CSCLLR = 0x9C;
sfr I2CSCLHR = 0x9D;
sfr I2CSAR   = 0x9E;
sfr I2CSAR1  = 0x9F;
sfr I2CMR    = 0xA1;
sfr T0CR     = 0xA2;
sfr T0CR1    = 0xA3;
sfr T0DRL    = 0xA4;
sfr T0DRH    = 0xA5;
sfr PWM0PRL  = 0xA6;
sfr PWM0PRH  = 0xA7;
sfr PWM0DRL  = 0xA9;
sfr PWM0DRH  = 0xAA;
sfr T1CR     = 0xAB;
sfr T1CR1    = 0xAC;
sfr T1DRL    = 0xAD;
sfr T1DRH    = 0xAE;
sfr PWM1PRL  = 0xAF;
sfr PWM1PRH  = 0xB0;
sfr PWM1DRL  = 0xB1;
sfr PWM1DRH  = 0xB2;
sfr UCTRL1   = 0xB3;
sfr UCTRL2   = 0xB4;
sfr UCTRL3   = 0xB5;
sfr UBAUD    = 0xB6;
sfr USTAT    = 0xB7;
sfr UDATA    = 0xB8;
sfr WDTR     = 0xB9;
sfr WDTMR    = 0xBA;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
