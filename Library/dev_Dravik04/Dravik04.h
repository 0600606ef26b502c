// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Dravik04 part writes or reads.
#ifndef DRAVIK04_H
#define DRAVIK04_H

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
sfr PSR0     = 0x92;
sfr PSR2     = 0x93;
sfr PCI0     = 0x94;
sfr PCI1     = 0x95;
sfr SCCR     = 0x96;
sfr BCCR     = 0x97;
sfr IE1      = 0x98;
sfr IE2      = 0x99;
sfr I2CSCLLR = 0x9A;
sfr I2CSCLHR = 0x9B;
sfr I2CSAR   = 0x9C;
sfr I2CSAR1  = 0x9D;
sfr I2CMR    = 0x9E;
sfr T0CR     = 0x9F;
sfr T0CR1    = 0xA1;
sfr T0DRL    = 0xA2;
sfr T0DRH    = 0xA3;
sfr PWM0PRL  = 0xA4;
sfr PWM0PRH  = 0xA5;
sfr PWM0DRL  = 0xA6;
sfr PWM0DRH  = 0xA7;
sfr UCTRL1   = 0xA9;
sfr UCTRL2   = 0xAA;
sfr UCTRL3   = 0xAB;
sfr UBAUD    = 0xAC;
sfr USTAT    = 0xAD;
sfr UDATA    = 0xAE;
sfr WDTR     = 0xAF;
sfr WDTMR    = 0xB0;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
